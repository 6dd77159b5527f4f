// Attributes, visibility and items.
#include "syntax/tree/parser.h"

namespace quillow::parser {

// Parses Rust items, the parts they are made of and their attributes by recursive descent, one
// tree node per construct. An item's marker is opened before its attributes, then visibility is
// read, and `item_keyword_at` looks past qualifiers such as `const unsafe` without consuming them.
// `item_after_vis` picks a method by that keyword; it consumes the qualifiers again, reads the
// rest and completes the marker as its own node kind. Bodies of traits, impls, modules and extern
// blocks lead back to `item` through `items_until_end`. Nested constructs can therefore recurse
// deeply, so the recursive entry points test the stack limit before anything is consumed.
bool Parser::at_outer_attr() const {
  return at_punct('#') && at_group(Delimiter::Bracket, 1);
}

// Needs three trees: `#`, `!` and the bracket group. `at_outer_attr` wants the bracket directly
// after `#`, so the two tests never match the same attribute.
bool Parser::at_inner_attr() const {
  return at_punct('#') && at_punct('!', 1) && at_group(Delimiter::Bracket, 2);
}

void Parser::outer_attrs() {
  while (at_outer_attr()) attr();
}

// Runs right after a body is entered, before its items, because `outer_attrs` does not recognise
// `#![..]`.
void Parser::inner_attrs() {
  while (at_inner_attr()) attr();
}

// Attr = '#' '!'? '[' ('unsafe' '(' Meta ')' | Meta) ']'   `#[inline]`, `#![allow(x)]`,
//   `#[doc = "text"]`, `#[unsafe(no_mangle)]`
void Parser::attr() {
  Marker m = start();
  expect_punct('#');
  // Serves both forms; which one is allowed here was decided by the caller's lookahead.
  eat_punct('!');
  enter(Delimiter::Bracket);
  if (at_kw(sym::kw_unsafe) && at_group(Delimiter::Parenthesis, 1)) {
    bump();
    enter(Delimiter::Parenthesis);
    meta();
    leave();
  } else {
    meta();
  }
  leave();
  complete(m, NodeKind::Attr);
}

// Meta = (SimplePath | Group(Meta)) (DelimitedTokens | '=' Expr)?
//   The delimited arguments stay unparsed. `#[$m]` with a `$m:meta` capture, and `#[$p(..)]` or
//   `#[$p = ..]` with a `$p:path` one, hold an invisible group.
void Parser::meta() {
  // Captures can nest, each level going through `read_captured` back into this method, hence the
  // stack test.
  if (at_stack_limit()) return on_fresh_stack([&] { meta(); });
  Marker m = start();
  if (at_group(Delimiter::None))
    read_captured(&Parser::meta);
  else
    meta_path();
  if (at_punct('=') && !at_op("==")) {
    bump();
    expr();
  } else if (peek() && peek()->is_group() && peek()->delimiter() != Delimiter::None) {
    // The arguments are kept as one tree, since what they mean depends on the attribute: in
    // `#[cfg(a)]` the `(a)` becomes a TokenTree.
    Marker tt = start();
    bump_opaque();
    complete(tt, NodeKind::TokenTree);
  }
  complete(m, NodeKind::Meta);
}

// Reads a path without generic arguments, one PathSegment per name: `a::b` gives two segments
// inside one Path.
void Parser::meta_path() {
  Marker p = start();
  eat_op("::");
  for (;;) {
    Marker s = start();
    const Token* t = peek();
    // These keywords are valid segments, but `expect_ident` is for ordinary names, so they are
    // consumed separately.
    bool path_kw = t && t->is_ident() && !t->is_raw() &&
                   (t->is_ident(sym::kw_self) || t->is_ident(sym::kw_super) ||
                    t->is_ident(sym::kw_crate) || t->is_ident(sym::kw_dollar_crate));
    if (path_kw)
      bump();
    else
      expect_ident();
    complete(s, NodeKind::PathSegment);
    // `::` is two punctuation records of one slot each, so `pos_[2]` is the token after it. The
    // bounds test must come first. When no identifier follows, the `::` is left unread for the
    // caller.
    if (!(at_op("::") && pos_ + 2 < end_ && pos_[2].is_ident())) break;
    bump_n(2);
  }
  complete(p, NodeKind::Path);
}

// Vis = 'pub' ('(' ('crate' | 'self' | 'super' | 'in' SimplePath) ')')?
bool Parser::opt_visibility() {
  // Returns true when a Visibility node was made, false when nothing was consumed. An empty
  // capture still makes a node, while an item with no visibility written makes none.
  if (at_stack_limit()) return on_fresh_stack([&] { return opt_visibility(); });
  // A `$vis:vis` capture arrives as an invisible group, empty for the private visibility.
  if (at_none_visibility()) {
    Depth depth(*this);
    Marker m = start();
    enter(Delimiter::None);
    // Reads the captured content, so a captured `pub` gives a Visibility inside a Visibility; an
    // empty group adds nothing inside.
    opt_visibility();
    leave();
    complete(m, NodeKind::Visibility);
    return true;
  }
  if (!at_kw(sym::kw_pub)) return false;
  Marker m = start();
  bump();
  const Token* g = peek();
  // The `value > 0` test protects `g[1]`: after an empty group that record would be the next
  // sibling, not content.
  if (g && g->is_group(Delimiter::Parenthesis) && g->value > 0) {
    const Token& first = g[1];
    // A parenthesis after `pub` may instead be the type of a tuple field. In `struct S(pub
    // (crate::A));` the group holds four records (`crate`, `:`, `:`, `A`), so it is no restriction
    // and is left for `type()`. `pub(crate)` holds exactly one.
    bool single = g->value == 1 && (first.is_ident(sym::kw_crate) || first.is_ident(sym::kw_self) ||
                                    first.is_ident(sym::kw_super));
    if (single || first.is_ident(sym::kw_in)) {
      enter(Delimiter::Parenthesis);
      if (eat_kw(sym::kw_in))
        path(PathStyle::Mod);
      else
        bump();
      leave();
    }
  }
  complete(m, NodeKind::Visibility);
  return true;
}

// Looks ahead from tree `n`, consumes nothing, and returns the first word that is not a qualifier,
// with its index in `*kw_at`. For `const unsafe fn f` it steps over trees 0 and 1 and returns `fn`
// with index 2. The word need not be an item keyword: `foo! {}` returns `foo`, so callers compare
// the result. When the returned symbol is empty, `*kw_at` carries no meaning.
Symbol Parser::item_keyword_at(size_t n, size_t* kw_at) const {
  // Qualifiers in the order Rust allows them; `extern` may carry an ABI string.
  for (;;) {
    const Token* t = nth(n);
    if (!t || !t->is_ident() || t->is_raw()) return Symbol{};
    Symbol s = t->symbol();
    bool qualifier = false;
    if (s == sym::kw_const) {
      // `const NAME:` and `const _:` are constant items; `const fn` and friends are functions.
      const Token* next = nth(n + 1);
      if (next && next->is_ident() && !next->is_raw() &&
          (next->is_ident(sym::kw_fn) || next->is_ident(sym::kw_unsafe) ||
           next->is_ident(sym::kw_async) || next->is_ident(sym::kw_extern) ||
           next->is_ident(sym::kw_impl) || next->is_ident(sym::kw_trait) ||
           ((next->is_ident(sym::kw_safe) || next->is_ident(sym::kw_gen)) &&
            at_kw(sym::kw_fn, n + 2))))
        qualifier = true;
    } else if (s == sym::kw_async || s == sym::kw_unsafe || s == sym::kw_auto) {
      // These count as qualifiers whatever follows; if no identifier comes next, the following
      // round returns the empty symbol.
      qualifier = true;
    } else if (s == sym::kw_default || s == sym::kw_safe || s == sym::kw_gen) {
      // These words are also ordinary names, so they qualify only before another reserved word:
      // `default fn` does, `default!()` does not. `_` and `as` are excluded because `default as
      // u8` is an expression.
      const Token* next = nth(n + 1);
      qualifier = next && next->is_ident() && !next->is_raw() && is_reserved(next->symbol()) &&
                  !next->is_ident(sym::kw_underscore) && !next->is_ident(sym::kw_as);
      if (!qualifier) return Symbol{};
    } else if (s == sym::kw_extern) {
      const Token* next = nth(n + 1);
      // An ABI takes one tree, literal or captured. With a brace group after it this is an extern
      // block; otherwise both trees are skipped, so `extern "C" fn f` continues at index 2 and
      // finds `fn`.
      if (next && (next->is_literal() || is_captured_literal(next))) {
        *kw_at = n;
        const Token* after = nth(n + 2);
        if (after && after->is_group(Delimiter::Brace)) return sym::kw_extern;
        n += 2;
        continue;
      }
      if (next && (next->is_group(Delimiter::Brace) || next->is_ident(sym::kw_crate))) {
        *kw_at = n;
        return sym::kw_extern;
      }
      // A bare `extern` before anything else is a qualifier, as in `extern fn f()`.
      qualifier = true;
    }
    if (!qualifier) {
      *kw_at = n;
      return s;
    }
    ++n;
  }
}

// Consumes nothing and does not look past attributes or visibility. Words that can also begin an
// expression or be a plain name need a check of the tree after them. Macro calls other than
// `macro_rules! name` give false.
bool Parser::at_item_start_at(size_t n) const {
  size_t at = 0;
  Symbol s = item_keyword_at(n, &at);
  if (s == sym::kw_fn || s == sym::kw_struct || s == sym::kw_enum || s == sym::kw_trait ||
      s == sym::kw_impl || s == sym::kw_mod || s == sym::kw_use || s == sym::kw_type ||
      s == sym::kw_extern || s == sym::kw_macro)
    return true;
  // `const { .. }` is a block expression, so a name or `_` must follow.
  if (s == sym::kw_const) return at_any_ident(at + 1);
  // `static || ..` and `static move || ..` are closures, not items.
  if (s == sym::kw_static)
    return at_kw(sym::kw_mut, at + 1) || (at_ident(at + 1) && !at_kw(sym::kw_move, at + 1));
  if (s == sym::kw_union) return at_ident(at + 1);
  if (s == sym::kw_macro_rules) return at_punct('!', at + 1) && at_any_ident(at + 2);
  return false;
}

// Item = Attr* Vis? (Fn | Struct | Enum | Union | Trait | Impl | Mod | Use | Const | Static
//        | TypeAlias | ExternBlock | ExternCrate | MacroRules | MacroCall)
void Parser::item() {
  if (at_stack_limit()) return on_fresh_stack([&] { item(); });
  Depth d(*this);
  if (at_group(Delimiter::None) && peek()->value > 0 && !at_none_visibility()) {
    // An `$i:item` capture, of the same item list as the group.
    Marker m = start();
    enter(Delimiter::None);
    items_until_end(trait_items_);
    leave();
    complete(m, NodeKind::ItemGroup);
    return;
  }
  item_at(start());
}

// Consumes nothing, and is true only when the whole group is a visibility.
bool Parser::at_none_visibility(size_t n) const {
  // Nothing, `pub`, or `pub` and its parenthesised restriction; an item capture holds more.
  const Token* g = nth(n);
  if (!g || !g->is_group(Delimiter::None)) return false;
  if (g->value == 0) return true;
  if (!g[1].is_ident(sym::kw_pub)) return false;
  // The length test proves that nothing follows the restriction. `pub(crate)` is three records:
  // `g[2]` spans two, and two plus one equals the group's value. With `fn f() {}` behind it the
  // value is larger and the result is false. `g[2]` is read only once a value of 1 is ruled out.
  return g->value == 1 || (g[2].is_group(Delimiter::Parenthesis) && g[2].extent() + 1 == g->value);
}

void Parser::item_at(Marker m) {
  outer_attrs();
  opt_visibility();
  item_after_vis(m);
}

// Expects attributes and visibility to be consumed already. Ownership of `m` passes to the chosen
// method, which must complete it.
void Parser::item_after_vis(Marker m) {
  size_t at = 0;
  Symbol s = item_keyword_at(0, &at);
  if (s == sym::kw_fn) return fn_item(m, false);
  if (s == sym::kw_struct) return struct_item(m);
  if (s == sym::kw_enum) return enum_item(m);
  // Without a name after it, `union` is an ordinary word and falls through to the macro case, as
  // in `union! {}`.
  if (s == sym::kw_union && at_ident(at + 1)) return union_item(m);
  if (s == sym::kw_trait) return trait_item(m);
  if (s == sym::kw_impl) return impl_item(m);
  if (s == sym::kw_mod) return mod_item(m);
  if (s == sym::kw_use) return use_item(m);
  if (s == sym::kw_type) return type_alias(m);
  if (s == sym::kw_static) return static_item(m);
  if (s == sym::kw_const) return const_item(m);
  if (s == sym::kw_extern) {
    // `at` is the index of `extern` itself, which is 1 in `unsafe extern "C" {}`.
    if (at_kw(sym::kw_crate, at + 1)) return extern_crate(m);
    return extern_block(m);
  }
  if (s == sym::kw_macro) {
    bump();
    expect_ident();
    // The parameter list is optional, so an ItemMacro2 node holds one TokenTree for `macro m { ..
    // }` and two for `macro m($a:expr) { .. }`.
    if (at_group(Delimiter::Parenthesis)) {
      Marker tt = start();
      bump_opaque();
      complete(tt, NodeKind::TokenTree);
    }
    Marker tt = start();
    if (!at_group(Delimiter::Brace)) fail(expected_group(cursor(), Delimiter::Brace));
    bump_opaque();
    complete(tt, NodeKind::TokenTree);
    complete(m, NodeKind::ItemMacro2);
    return;
  }
  // What matched no keyword is tried as a macro call; `macro_item` then fails if no `!` follows
  // the path.
  if (at_path_start() || at_any_ident()) return macro_item(m);
  fail_here(msg::expected_item);
}

// Fn = Signature (Block | ';')
void Parser::fn_item(Marker m, bool require_body) {
  signature();
  // Both forms complete as ItemFn; a missing block is the only sign of a declaration without a
  // body, as in traits and extern blocks.
  if (!require_body && eat_punct(';')) {
    complete(m, NodeKind::ItemFn);
    return;
  }
  if (!at_block()) fail(expected_group(cursor(), Delimiter::Brace));
  block();
  complete(m, NodeKind::ItemFn);
}

// Signature = 'default'? 'const'? 'async'? 'gen'? ('unsafe' | 'safe')? Abi? 'fn' Name
//             GenericParams? '(' Params ')' RetType? WhereClause?
void Parser::signature() {
  // Qualifiers are taken in one fixed order, stricter than the lookahead. `unsafe const fn` passes
  // `item_keyword_at`, but here `unsafe` is eaten and `expect_kw` then meets `const` instead of
  // `fn`.
  Marker m = start();
  if (at_kw(sym::kw_default) && !at_punct('!', 1)) bump();
  eat_kw(sym::kw_const);
  eat_kw(sym::kw_async);
  if (at_kw(sym::kw_gen) && (at_kw(sym::kw_fn, 1) || at_kw(sym::kw_unsafe, 1))) bump();
  // At most one of `unsafe` and `safe` is consumed, since `safe` is tried only when `unsafe` was
  // absent.
  if (!eat_kw(sym::kw_unsafe) && at_kw(sym::kw_safe) && !at_punct('(', 1)) bump();
  if (at_kw(sym::kw_extern)) abi();
  expect_kw(sym::kw_fn);
  expect_ident();
  opt_generic_params();
  param_list();
  opt_ret_type();
  opt_where_clause();
  complete(m, NodeKind::Signature);
}

// Accepts null. The count of exactly one record is tested before `t[1]` is read.
bool Parser::is_captured_literal(const Token* t) {
  return t && t->is_group(Delimiter::None) && t->value == 1 && t[1].is_literal();
}

// Abi = 'extern' (StringLiteral | Group(StringLiteral))?
void Parser::abi() {
  Marker m = start();
  expect_kw(sym::kw_extern);
  // Only a string names an ABI (`extern "C"`, `extern r"C"`, a `$abi:literal` capture);
  // `extern 1 fn` is not a function.
  const Token* t = peek();
  bool captured = is_captured_literal(t);
  // Only the local pointer steps over the group record; the cursor moves later, through `enter`,
  // once the literal is known to be a string.
  if (captured) t = t + 1;
  if (t && t->is_literal() && (t->lit_kind() == LitKind::Str || t->lit_kind() == LitKind::StrRaw)) {
    if (captured) enter(Delimiter::None);
    bump();
    if (captured) leave();
  }
  // A literal of another kind stays unread, so in `extern 1 fn` the caller fails on the `1`.
  complete(m, NodeKind::Abi);
}

// Params = '(' (Param (',' Param)* ','?)? ')'
void Parser::param_list() {
  Marker m = start();
  enter(Delimiter::Parenthesis);
  // A trailing comma is accepted because the end is tested again after each comma.
  while (!at_end()) {
    param();
    if (!eat_punct(',')) break;
  }
  leave();
  complete(m, NodeKind::ParamList);
}

// Param = Attr* (Receiver | Pattern ':' (Type | '...') | '...' | Type)
// Receiver = ('&' Lifetime? 'mut'? | 'mut')? 'self' (':' Type)?
//   A bare type is a parameter only in the functions of a trait, as the 2015 edition writes
//   them: `fn f(&self, u8);`, `fn g(Vec<u8>, &str) {}`.
void Parser::param() {
  Marker m = start();
  outer_attrs();
  size_t n = 0;
  if (at_punct('&')) {
    n = 1;
    if (at_lifetime(1)) n += lifetime_trees(1);
    if (at_kw(sym::kw_mut, n)) ++n;
  } else if (at_kw(sym::kw_mut)) {
    n = 1;
  }
  if (at_kw(sym::kw_self, n) && !at_op_at(n + 1, "::")) {
    if (at_punct('&')) {
      bump();
      if (at_lifetime()) lifetime();
    }
    eat_kw(sym::kw_mut);
    bump();
    if (eat_punct(':')) type();
    complete(m, NodeKind::Receiver);
    return;
  }
  if (at_op("...")) {
    bump_n(3);
    complete(m, NodeKind::Variadic);
    return;
  }
  if (trait_items_ && at_param_without_colon()) {
    type();
    // Where the type does not end the parameter, its pattern reading would want the `:`.
    if (!at_end() && !at_punct(',')) fail(expected_punct(cursor(), ":"));
    complete(m, NodeKind::Param);
    return;
  }
  pattern_no_alt();
  expect_punct(':');
  if (at_op("...")) {
    bump_n(3);
    complete(m, NodeKind::Variadic);
    return;
  }
  type();
  complete(m, NodeKind::Param);
}

// Whether the parameter at the cursor has no `:` of its own: none among its trees outside angle
// brackets, before the `,` that ends it or the end of the list. Such a parameter can only be a
// bare type, which the 2015 edition reads in a trait's functions; one with a `:` can only be a
// pattern and its type, as every edition reads them. (The compiler reads a pattern after a name
// and `:`, else tries a type and in the 2015 edition refuses the parameter when the type does
// not end it: what it accepts in some edition is what this reads.) Groups are passed over
// whole, so that no token is looked at twice however deep parameters nest, and nothing is read
// twice.
bool Parser::at_param_without_colon() const {
  int angles = 0;
  for (const Token* t = pos_; t < end_; t += t->extent()) {
    bool joint = t->spacing() == Spacing::Joint && t + 1 < end_;
    if (t->is_punct(':')) {
      if (joint && t[1].is_punct(':'))
        ++t;  // `::`
      else if (angles == 0)
        return false;
    } else if (t->is_punct('-') && joint && t[1].is_punct('>')) {
      ++t;  // `->`
    } else if (t->is_punct('<')) {
      ++angles;
    } else if (t->is_punct('>')) {
      if (angles > 0) --angles;
    } else if (t->is_punct(',') && angles == 0) {
      return true;
    }
  }
  return true;
}

// RetType = '->' Type
void Parser::opt_ret_type() {
  if (!at_op("->")) return;
  Marker m = start();
  bump_n(2);
  type();
  complete(m, NodeKind::RetType);
}

// Struct = 'struct' Name GenericParams? (WhereClause? (FieldsNamed | ';')
//          | FieldsUnnamed WhereClause? ';')
void Parser::struct_item(Marker m) {
  expect_kw(sym::kw_struct);
  expect_ident();
  opt_generic_params();
  // The where clause follows the fields of a tuple struct but precedes the braces of a named one.
  // `struct A;` takes the other branch and gets no fields node.
  if (at_group(Delimiter::Parenthesis)) {
    fields(Delimiter::Parenthesis);
    opt_where_clause();
    expect_punct(';');
  } else {
    opt_where_clause();
    if (!eat_punct(';')) fields(Delimiter::Brace);
  }
  complete(m, NodeKind::ItemStruct);
}

// FieldsNamed = '{' (Attr* Vis? Name ':' Type ('=' Expr)? ','?)* '}'
// FieldsUnnamed = '(' (Attr* Vis? Type ','?)* ')'
void Parser::fields(Delimiter d) {
  // Shared by structs, unions and enum variants; the delimiter alone decides whether names, colons
  // and default values are read.
  const bool named = d == Delimiter::Brace;
  Marker m = start();
  enter(d);
  while (!at_end()) {
    Marker f = start();
    outer_attrs();
    opt_visibility();
    if (named) {
      if (at_kw(sym::kw_unsafe) && at_ident(1)) bump();
      expect_ident();
      expect_punct(':');
    }
    type();
    if (named && at_punct('=')) {
      bump();
      expr();
    }
    complete(f, NodeKind::Field);
    if (!eat_punct(',')) break;
  }
  leave();
  complete(m, named ? NodeKind::FieldsNamed : NodeKind::FieldsUnnamed);
}

// Enum = 'enum' Name GenericParams? WhereClause? '{' (Attr* Vis? Name Fields? ('=' Expr)? ',')* '}'
void Parser::enum_item(Marker m) {
  expect_kw(sym::kw_enum);
  expect_ident();
  opt_generic_params();
  opt_where_clause();
  enter(Delimiter::Brace);
  while (!at_end()) {
    Marker v = start();
    outer_attrs();
    opt_visibility();
    expect_ident();
    if (at_group(Delimiter::Brace))
      fields(Delimiter::Brace);
    else if (at_group(Delimiter::Parenthesis))
      fields(Delimiter::Parenthesis);
    // Tested after the fields, so a variant with fields can carry a value as well: `A(u8) = 1`.
    if (at_punct('=')) {
      Marker d = start();
      bump();
      expr();
      complete(d, NodeKind::Discriminant);
    }
    complete(v, NodeKind::Variant);
    if (!eat_punct(',')) break;
  }
  leave();
  complete(m, NodeKind::ItemEnum);
}

// Union = 'union' Name GenericParams? WhereClause? FieldsNamed
void Parser::union_item(Marker m) {
  bump();
  expect_ident();
  opt_generic_params();
  opt_where_clause();
  fields(Delimiter::Brace);
  complete(m, NodeKind::ItemUnion);
}

// Trait = 'unsafe'? 'auto'? 'trait' Name GenericParams? (':' Bounds?)? WhereClause? AssocItems
//       | 'trait' Name GenericParams? '=' Bounds WhereClause? ';'
void Parser::trait_item(Marker m) {
  if (at_kw(sym::kw_const)) bump();
  eat_kw(sym::kw_unsafe);
  eat_kw(sym::kw_auto);
  expect_kw(sym::kw_trait);
  expect_ident();
  opt_generic_params();
  if (eat_punct(':') && !at_kw(sym::kw_where) && !at_group(Delimiter::Brace)) bounds();
  if (at_punct('=')) {
    bump();
    bounds();
    opt_where_clause();
    expect_punct(';');
    complete(m, NodeKind::ItemTraitAlias);
    return;
  }
  opt_where_clause();
  assoc_items(true);
  complete(m, NodeKind::ItemTrait);
}

// AssocItems = '{' InnerAttr* Item* '}'
void Parser::assoc_items(bool of_trait) {
  Marker m = start();
  enter(Delimiter::Brace);
  inner_attrs();
  items_until_end(of_trait);
  leave();
  complete(m, NodeKind::AssocItems);
}

void Parser::items_until_end(bool trait_items) {
  bool outer = trait_items_;
  trait_items_ = trait_items;
  while (!at_end()) item();
  trait_items_ = outer;
}

// Impl = 'default'? 'unsafe'? 'impl' GenericParams? 'const'? '!'? Type ('for' Type)?
//        WhereClause? AssocItems
void Parser::impl_item(Marker m) {
  eat_kw(sym::kw_default);
  eat_kw(sym::kw_unsafe);
  expect_kw(sym::kw_impl);
  if (at_punct('<')) {
    // `impl<T>` opens generic parameters; `impl <T as Tr>::A {}` is a qualified self type.
    bool generics =
        at_punct('>', 1) || at_punct('#', 1) || at_lifetime(1) || at_kw(sym::kw_const, 1) ||
        (at_ident(1) &&
         (at_punct('>', 2) || at_punct(',', 2) || at_punct(':', 2) || at_punct('=', 2)));
    // In `impl<T: A>` the tree after `T` is `:`, so parameters are read. In `impl <T as Tr>::A` it
    // is `as`, so the `<` is left for `type()`.
    if (generics) generic_params();
  }
  eat_kw(sym::kw_const);
  // `!` marks a negative impl, as in `impl !Send for T`. Directly before the braces it is the
  // never type, as in `impl ! {}`, and is left for `type()`.
  if (at_punct('!') && !at_group(Delimiter::Brace, 1)) bump();
  type();
  // The first type is the trait when `for` follows and the self type otherwise, so both are read
  // by the same call.
  if (eat_kw(sym::kw_for)) type();
  opt_where_clause();
  assoc_items();
  complete(m, NodeKind::ItemImpl);
}

// Mod = 'unsafe'? 'mod' Name (';' | '{' InnerAttr* Item* '}')
void Parser::mod_item(Marker m) {
  eat_kw(sym::kw_unsafe);
  expect_kw(sym::kw_mod);
  expect_ident();
  // `mod a;` has no body; otherwise a brace group is required.
  if (!eat_punct(';')) {
    enter(Delimiter::Brace);
    inner_attrs();
    items_until_end();
    leave();
  }
  complete(m, NodeKind::ItemMod);
}

// Use = 'use' UseTree ';'
void Parser::use_item(Marker m) {
  expect_kw(sym::kw_use);
  use_tree();
  expect_punct(';');
  complete(m, NodeKind::ItemUse);
}

// UseTree = '::'? (Name '::')* (Name ('as' (Name | '_'))? | '*' | '{' UseTrees '}')
void Parser::use_tree() {
  if (at_stack_limit()) return on_fresh_stack([&] { use_tree(); });
  Depth d(*this);
  Marker m = start();
  eat_op("::");
  // Each round reads one segment, and only a `::` after it starts another. For `a::{b, c::*}` the
  // first round takes `a::`, the second enters the braces and makes a nested UseTree for each
  // entry. The names stay plain tokens of the UseTree, without PathSegment nodes.
  for (;;) {
    if (eat_punct('*')) break;
    if (at_group(Delimiter::Brace)) {
      enter(Delimiter::Brace);
      while (!at_end()) {
        use_tree();
        if (!eat_punct(',')) break;
      }
      leave();
      break;
    }
    if (at_kw(sym::kw_self) || at_kw(sym::kw_super) || at_kw(sym::kw_crate) ||
        at_kw(sym::kw_SelfType) || at_kw(sym::kw_dollar_crate))
      bump();
    else
      expect_ident();
    // After `::` something must follow: `use a::;` fails in the next round at `expect_ident`.
    if (eat_op("::")) continue;
    opt_rename();
    break;
  }
  complete(m, NodeKind::UseTree);
}

// Const = 'const' (Name | '_') GenericParams? (':' Type)? ('=' Expr)? WhereClause? ';'
void Parser::const_item(Marker m) {
  eat_kw(sym::kw_default);
  expect_kw(sym::kw_const);
  // Accepts `_` as well as a name, for `const _: () = ..;`.
  expect_any_ident();
  opt_generic_params();
  if (eat_punct(':')) type();
  if (at_punct('=')) {
    bump();
    expr();
  }
  opt_where_clause();
  expect_punct(';');
  complete(m, NodeKind::ItemConst);
}

// Static = ('safe' | 'unsafe')? 'static' 'mut'? Name ':' Type ('=' Expr)? ';'
void Parser::static_item(Marker m) {
  if (!eat_kw(sym::kw_unsafe)) eat_kw(sym::kw_safe);
  expect_kw(sym::kw_static);
  eat_kw(sym::kw_mut);
  expect_ident();
  expect_punct(':');
  type();
  // The value is optional because statics declared in an extern block have none.
  if (at_punct('=')) {
    bump();
    expr();
  }
  expect_punct(';');
  complete(m, NodeKind::ItemStatic);
}

// TypeAlias = 'default'? 'type' Name GenericParams? (':' Bounds)? WhereClause? ('=' Type)?
//             WhereClause? ';'
void Parser::type_alias(Marker m) {
  eat_kw(sym::kw_default);
  expect_kw(sym::kw_type);
  expect_ident();
  opt_generic_params();
  // As with traits, a colon with no bounds after it is accepted.
  if (eat_punct(':') && !at_punct(';') && !at_punct('=') && !at_kw(sym::kw_where)) bounds();
  opt_where_clause();
  if (at_punct('=')) {
    bump();
    type();
  }
  // The clause may stand on either side of the type: `type A<T> where T: B = C;` or `type A<T> = C
  // where T: B;`.
  opt_where_clause();
  expect_punct(';');
  complete(m, NodeKind::ItemType);
}

// ExternBlock = 'unsafe'? Abi '{' InnerAttr* Item* '}'
void Parser::extern_block(Marker m) {
  eat_kw(sym::kw_unsafe);
  abi();
  // Takes the same steps and node kind as `assoc_items`, so foreign items appear in the tree like
  // trait and impl members.
  Marker b = start();
  enter(Delimiter::Brace);
  inner_attrs();
  items_until_end();
  leave();
  complete(b, NodeKind::AssocItems);
  complete(m, NodeKind::ItemExternBlock);
}

// ExternCrate = 'extern' 'crate' Name ('as' (Name | '_'))? ';'
void Parser::extern_crate(Marker m) {
  expect_kw(sym::kw_extern);
  expect_kw(sym::kw_crate);
  // Not limited to ordinary names, because `extern crate self as a;` is valid.
  expect_any_ident();
  opt_rename();
  expect_punct(';');
  complete(m, NodeKind::ItemExternCrate);
}

// Rename = 'as' (Name | '_')
void Parser::opt_rename() {
  if (!at_kw(sym::kw_as)) return;
  Marker r = start();
  bump();
  expect_any_ident();
  complete(r, NodeKind::Rename);
}

// MacroItem = Path '!' Name? TokenTree ';'?   (`;` required unless the tree is braced)
void Parser::macro_item(Marker m) {
  Marker p = start();
  // Builds by hand a Path with a single PathSegment, the shape `meta_path` gives a one-word path.
  if (at_kw(sym::kw_macro_rules)) {
    Marker pp = start();
    Marker s = start();
    bump();
    complete(s, NodeKind::PathSegment);
    complete(pp, NodeKind::Path);
  } else {
    path(PathStyle::Expr);
  }
  expect_punct('!');
  // The name in `macro_rules! name { .. }`; it is accepted after any macro path and becomes part
  // of the Macro node.
  if (at_any_ident()) bump();
  if (!peek() || !peek()->is_group() || peek()->delimiter() == Delimiter::None)
    fail(expected_group(cursor(), Delimiter::Brace));
  // `peek()` can be dereferenced here because the check above fails when there is no group.
  bool braced = peek()->is_group(Delimiter::Brace);
  Marker tt = start();
  bump_opaque();
  complete(tt, NodeKind::TokenTree);
  complete(p, NodeKind::Macro);
  // A `;` after braces is optional but is still consumed into this item, since left behind it
  // would begin no item in the enclosing loop.
  if (!braced)
    expect_punct(';');
  else
    eat_punct(';');
  complete(m, NodeKind::ItemMacro);
}

}  // namespace quillow::parser
