#pragma once
// The recursive-descent parser behind the entry points of parse.h. Internal to syntax/tree.
//
// The parser walks the flat token records of one scope at a time; entering a group records its
// opening in the tree, scopes the cursor to its content, and leaving it checks that the content
// was read to the end. Nodes are built with markers: `start` notes where a node's children
// begin, `complete` turns them into a node, and `precede` starts a node around one already
// completed (for left recursion: `a + b` wraps the finished `a`).
//
// A failure is raised as a `ParseFailure` exception carrying the error value and caught at the
// entry points, so no exception leaves this module.

#include <cstdint>
#include <string_view>
#include <type_traits>
#include <vector>

#include "syntax/diagnostics.h"
#include "syntax/error.h"
#include "syntax/fresh_stack.h"
#include "syntax/token.h"
#include "syntax/tree/tree.h"

namespace quillow::parser {

struct ParseFailure {
  Error error;
};

struct Marker {
  uint32_t pos;
};
struct Completed {
  uint32_t pos;
};

// Restrictions on expressions, by the place they stand in.
enum Restrict : uint8_t {
  kNone = 0,
  kNoStruct = 1,  // a condition or scrutinee: `S {` starts the block, not a struct literal
  kStmt = 2,      // a statement or match arm: a block-like expression ends the expression
  kLet = 4,       // a condition: `let` expressions may stand here, joined by `&&` and `||`
};

class Parser {
 public:
  // The nesting limit. Every level of expression, type, pattern, block or item nesting costs one
  // or two units (a few hundred bytes of stack each), so rustc's own parser, which overflows its
  // stack first, reaches about 40,000 units with nested generic types and 70,000 with nested
  // `Box<dyn Fn() -> ...>`. The first levels run on the caller's stack, kept far inside 2 MiB;
  // every further share runs on a fresh stack of its own (`on_fresh_stack`).
  static constexpr int kMaxDepth = 1 << 17;
  static constexpr int kCallerStackLevels = 256;
  static constexpr int kFreshStackLevels = 4096;
  static constexpr size_t kFreshStackBytes = size_t{16} << 20;

  Parser(TokenSlice input, Span scope, Tree& tree);

  // --- Cursor -----------------------------------------------------------------------------
  const Token* nth(size_t n) const;  // the token n trees ahead, or null
  const Token* peek() const { return pos_ < end_ ? pos_ : nullptr; }
  bool at_end() const { return pos_ >= end_; }
  const Token* pos() const { return pos_; }
  const Token* end() const { return end_; }
  Cursor cursor() const { return Cursor{scope_, peek()}; }

  bool at_punct(char c, size_t n = 0) const;
  // A multi-character operator written as joint punctuation, e.g. "::", "..=".
  bool at_op(std::string_view op) const;
  // The same, `n` trees ahead.
  bool at_op_at(size_t n, std::string_view op) const;
  bool at_kw(Symbol s, size_t n = 0) const;
  // A non-reserved identifier (raw ones included), or one of the words that the 2018 edition
  // reserved (`async`, `await`, `dyn`, `try`): tokens do not tell the edition, so these read as
  // names wherever the keyword cannot stand, and the grammar tests for the keyword first where
  // it can (`async {`, `try {`, `x.await`, `dyn Trait`).
  bool at_ident(size_t n = 0) const;
  static bool is_edition_word(const Token& t);
  bool at_any_ident(size_t n = 0) const;  // any identifier
  bool at_group(Delimiter d, size_t n = 0) const;
  bool at_lifetime(size_t n = 0) const;  // `'` joint + identifier, or a captured one
  // The trees a lifetime `n` trees ahead takes: 2, or 1 for an invisible group.
  size_t lifetime_trees(size_t n = 0) const;
  static bool is_lifetime_group(const Token* t);
  bool at_literal(size_t n = 0) const;

  // --- Tree building -------------------------------------------------------------------------
  Marker start() { return Marker{static_cast<uint32_t>(stack_.size())}; }
  Completed complete(Marker m, NodeKind k);
  Marker precede(Completed c) { return Marker{c.pos}; }
  void retag(Completed c, NodeKind k);
  NodeKind kind_of(Completed c) const;

  void bump();              // the next token (not a group)
  void bump_n(size_t n);    // n single tokens (a multi-character operator)
  void bump_opaque();       // the next tree, a group with its content, unparsed
  void bump_rest_opaque();  // every remaining tree of the scope
  void expect_punct(char c);
  void expect_op(std::string_view op);
  void expect_kw(Symbol s);
  void expect_ident();
  void expect_any_ident();
  bool eat_punct(char c);
  bool eat_op(std::string_view op);
  bool eat_kw(Symbol s);

  // Enters the group at the cursor (which must be one of delimiter `d`, else "expected ..").
  void enter(Delimiter d);
  // Leaves the current group; tokens left inside are an error.
  void leave();
  // Reads the content of the invisible group at the cursor with `read`, one level deeper.
  void read_captured(void (Parser::*read)());

  [[noreturn]] void fail(Error e);
  [[noreturn]] void fail_here(std::string_view text);
  [[noreturn]] void fail_unexpected();

  // Raises the nesting depth for the life of the guard. Past the levels of the current stack it
  // fails, so a grammar function that recurses first checks `at_stack_limit` and continues on a
  // fresh stack:
  //   if (at_stack_limit()) return on_fresh_stack([&] { return type(allow_plus); });
  //   Depth d(*this);
  class Depth {
   public:
    explicit Depth(Parser& p);
    ~Depth() { --p_.depth_; }

   private:
    Parser& p_;
  };
  bool at_stack_limit() const { return depth_ - stack_base_ >= stack_levels(); }
  template <class F>
  auto on_fresh_stack(F&& work) -> decltype(work());

  void finish_root();

  // --- Grammar (grammar_*.cpp) -----------------------------------------------------------------
  // Attributes, visibility, items.
  void outer_attrs();
  void inner_attrs();
  bool at_outer_attr() const;
  bool at_inner_attr() const;
  void attr();
  void meta();
  void meta_path();
  bool opt_visibility();
  bool at_none_visibility(
      size_t n = 0) const;  // a none-delimited group that holds a visibility or nothing
  // An item (not a macro call) starts `n` trees ahead, after attributes and visibility.
  bool at_item_start_at(size_t n) const;
  // The keyword that decides the item kind, `n` trees ahead, past qualifiers; the offset goes
  // to `kw_at`.
  Symbol item_keyword_at(size_t n, size_t* kw_at) const;
  void item();             // Attr* Vis? ItemKind
  void item_at(Marker m);  // the same, into a node started at m
  void item_after_vis(Marker m);
  // The items up to the end of the scope; `trait_items` when they are a trait's own.
  void items_until_end(bool trait_items = false);
  // The items read from here on are a trait's own, until an item list or a block says
  // otherwise: the readings of an annotated function assume so, since it may be a trait's.
  void assume_trait_items() { trait_items_ = true; }
  void fn_item(Marker m, bool require_body);
  void signature();
  void abi();
  static bool is_captured_literal(const Token* t);  // an invisible group holding one literal
  void param_list();
  void param();
  bool at_param_without_colon() const;
  void opt_ret_type();
  void generic_params();
  void opt_generic_params();
  void opt_where_clause();
  void bounds(bool allow_plus = true);
  void more_bounds(Marker m);
  Completed bound();
  bool at_plus_bound() const;
  bool at_dyn_keyword() const;
  void for_lifetimes();
  void lifetime();
  void struct_item(Marker m);
  void enum_item(Marker m);
  void union_item(Marker m);
  void trait_item(Marker m);
  void impl_item(Marker m);
  void mod_item(Marker m);
  void use_item(Marker m);
  void use_tree();
  void const_item(Marker m);
  void static_item(Marker m);
  void type_alias(Marker m);
  void extern_block(Marker m);
  void extern_crate(Marker m);
  void macro_item(Marker m);
  void fields(Delimiter d);  // named fields in braces, tuple fields in parentheses
  void opt_rename();
  void assoc_items(bool of_trait = false);

  // Paths, types, generics (grammar_type.cpp).
  enum class PathStyle { Expr, Type, Mod };
  void path(PathStyle style);
  bool at_path_start() const;
  bool at_path_start_at(size_t n) const;
  void path_segment(PathStyle style);
  void path_rest(Marker m, PathStyle style);
  void segment_args(PathStyle style);
  void generic_args();
  void generic_arg();
  bool at_const_arg() const;
  void const_arg();
  void paren_args();
  void qself();
  void type(bool allow_plus = true);
  void type_no_bounds() { type(false); }
  void fn_ptr_type(Marker m);
  void type_after_path(Marker m, bool allow_plus);
  bool at_type_start() const;

  // Patterns (grammar_pat.cpp).
  void pattern();         // top level: leading `|` and alternatives
  void pattern_no_alt();  // one alternative
  void pattern_range_end(Completed lo);
  bool at_range_upper() const;
  void range_upper();

  // Statements, blocks and expressions (grammar_expr.cpp, grammar_stmt.cpp).
  void block();                                // `{ Attr!* Stmt* }`, or a captured one
  bool at_block(size_t n = 0) const;           // a brace group or a captured block
  bool at_captured_block(size_t n = 0) const;  // an invisible group holding one brace group
  void block_contents();                       // the statements of a block already entered
  void stmt();
  void let_stmt(Marker m);
  void expr(uint8_t r = kNone);
  Completed expr_bp(int min_prec, uint8_t r);
  Completed prefix_expr(uint8_t r);
  Completed postfix_expr(Completed lhs, uint8_t r);
  Completed atom_expr_at(Marker m, uint8_t r);
  Completed path_based_expr(Marker m, uint8_t r);
  bool at_expr_keyword() const;
  Completed loop_expr(Marker m);
  Completed block_like_expr(Marker m, uint8_t r);
  Completed closure_expr(Marker m);
  Completed if_expr(Marker m);
  Completed match_expr(Marker m);
  void match_arm();
  Completed paren_or_tuple_expr(Marker m);
  Completed array_expr(Marker m);
  void struct_literal_body();
  void macro_tail(Marker path_start);  // `! group` after a path: completes a Macro node
  bool at_macro_bang() const;          // `!` (not `!=`) and a delimited group after it
  void arg_list();                     // `( Expr, ... )` of a call
  size_t attrs_extent() const;         // trees taken by the outer attributes at the cursor
  bool at_expr_start() const;
  bool is_block_like(Completed c) const;

 private:
  struct Level {
    const Token* resume;
    const Token* end;
    Span scope;
    Delimiter delimiter;
  };

  const Token* pos_;
  const Token* end_;
  Span scope_;
  std::vector<Level> levels_;
  int stack_levels() const { return stack_base_ == 0 ? kCallerStackLevels : kFreshStackLevels; }

  Tree& tree_;
  std::vector<Elem> stack_;
  int depth_ = 0;
  int stack_base_ = 0;  // the depth at which the current stack took over
  // The items being read are a trait's own: their functions may have parameters without a
  // pattern, as in the 2015 edition.
  bool trait_items_ = false;
};

template <class F>
auto Parser::on_fresh_stack(F&& work) -> decltype(work()) {
  struct Restore {
    Parser& p;
    int base;
    ~Restore() { p.stack_base_ = base; }
  } restore{*this, stack_base_};
  stack_base_ = depth_;
  using R = decltype(work());
  if constexpr (std::is_void_v<R>) {
    if (!run_on_fresh_stack(kFreshStackBytes, [&] { work(); })) fail_here(msg::nesting_too_deep);
  } else {
    R result{};
    if (!run_on_fresh_stack(kFreshStackBytes, [&] { result = work(); }))
      fail_here(msg::nesting_too_deep);
    return result;
  }
}

}  // namespace quillow::parser
