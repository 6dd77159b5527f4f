// Expressions: Pratt parsing of binary operators over prefix, postfix and atomic expressions.
#include "syntax/tree/parser.h"

namespace quillow::parser {

namespace {

// Binding power, lowest first. Comparisons and ranges do not chain in Rust; the parser accepts
// them left to right and leaves the complaint to the compiler.
enum Prec : int {
  kAssign = 1,
  kRange,
  kOr,
  kAnd,
  kCompare,
  kBitOr,
  kBitXor,
  kBitAnd,
  kShift,
  kSum,
  kProduct,
  kCast,
};

struct BinOp {
  int prec = 0;
  uint8_t len = 0;
  NodeKind kind = NodeKind::ExprBinary;
};

BinOp binary_op(const Parser& p) {
  const Token* t = p.peek();
  if (!t) return {};
  if (t->is_ident(sym::kw_as)) return {kCast, 1, NodeKind::ExprCast};
  if (!t->is_punct()) return {};
  constexpr NodeKind B = NodeKind::ExprBinary, C = NodeKind::ExprCompoundAssign;
  struct Op {
    const char* text;
    int prec;
    NodeKind kind;
  };
  // Longest first, so that `<<=` is not read as `<<` and `=`.
  static constexpr Op kOps[] = {
      {"<<=", kAssign, C},
      {">>=", kAssign, C},
      {"..=", kRange, NodeKind::ExprRange},

      {"=>", 0, B},
      {"==", kCompare, B},
      {"!=", kCompare, B},
      {"<=", kCompare, B},
      {">=", kCompare, B},
      {"&&", kAnd, B},
      {"||", kOr, B},
      {"<<", kShift, B},
      {">>", kShift, B},
      {"+=", kAssign, C},
      {"-=", kAssign, C},
      {"*=", kAssign, C},
      {"/=", kAssign, C},
      {"%=", kAssign, C},
      {"^=", kAssign, C},
      {"&=", kAssign, C},
      {"|=", kAssign, C},
      {"..", kRange, NodeKind::ExprRange},
      {"=", kAssign, NodeKind::ExprAssign},
      {"<", kCompare, B},
      {">", kCompare, B},
      {"+", kSum, B},
      {"-", kSum, B},
      {"*", kProduct, B},
      {"/", kProduct, B},
      {"%", kProduct, B},
      {"&", kBitAnd, B},
      {"^", kBitXor, B},
      {"|", kBitOr, B},
  };
  for (const Op& op : kOps) {
    std::string_view text(op.text);
    if (text[0] != t->punct()) continue;
    if (!p.at_op(text)) continue;
    if (op.prec == 0) return {};  // `=>` ends the expression of a match guard
    return {op.prec, static_cast<uint8_t>(text.size()), op.kind};
  }
  return {};
}

}  // namespace

bool Parser::is_block_like(Completed c) const {
  // A captured expression or block is as block-like as what it holds: `$b` ends a statement
  // and needs no comma in a match arm.
  NodeRef n = tree_.node(stack_[c.pos].index());
  while (n.is(NodeKind::ExprGroup)) n = n.nth_node(0);
  switch (n.kind()) {
    case NodeKind::ExprBlock:
    case NodeKind::ExprUnsafe:
    case NodeKind::ExprConst:
    case NodeKind::ExprIf:
    case NodeKind::ExprMatch:
    case NodeKind::ExprWhile:
    case NodeKind::ExprLoop:
    case NodeKind::ExprFor:
    case NodeKind::ExprTryBlock:
      return true;
    default:
      return false;
  }
}

bool Parser::at_expr_start() const {
  const Token* t = peek();
  if (!t) return false;
  if (t->is_literal() || t->is_group()) return true;
  if (t->is_ident()) {
    if (t->is_raw() || !is_reserved(t->symbol()) || is_edition_word(*t)) return true;
    static constexpr Symbol kStarts[] = {
        sym::kw_self,     sym::kw_SelfType, sym::kw_super, sym::kw_crate,      sym::kw_true,
        sym::kw_false,    sym::kw_if,       sym::kw_match, sym::kw_loop,       sym::kw_while,
        sym::kw_for,      sym::kw_unsafe,   sym::kw_move,  sym::kw_return,     sym::kw_break,
        sym::kw_continue, sym::kw_async,    sym::kw_const, sym::kw_let,        sym::kw_static,
        sym::kw_yield,    sym::kw_box,      sym::kw_try,   sym::kw_underscore, sym::kw_become,
        sym::kw_do};
    for (Symbol s : kStarts)
      if (t->is_ident(s)) return true;
    return false;
  }
  return t->is_punct('-') || t->is_punct('!') || t->is_punct('*') || t->is_punct('&') ||
         t->is_punct('|') || t->is_punct('<') || t->is_punct('#') || at_op("..") || at_op("::") ||
         at_lifetime();
}

// Expr = the whole expression grammar, from assignment down.
void Parser::expr(uint8_t r) {
  expr_bp(kAssign, r);
}

Completed Parser::expr_bp(int min_prec, uint8_t r) {
  if (at_stack_limit()) return on_fresh_stack([&] { return expr_bp(min_prec, r); });
  Depth d(*this);
  Completed lhs = prefix_expr(r);
  if ((r & kStmt) && is_block_like(lhs)) return lhs;
  uint8_t sub = r & kNoStruct;
  int last = 0;  // the binding power of the operator that made `lhs`
  for (;;) {
    BinOp op = binary_op(*this);
    if (op.prec == 0 || op.prec < min_prec) break;
    // Comparisons do not chain: `a < b < c` and `f.collect<Vec<u8>>()` are errors.
    if (op.prec == kCompare && last == kCompare) fail_unexpected();
    last = op.prec;
    // A range takes no operator that binds tighter than itself: `a.. as T` is an error.
    if (kind_of(lhs) == NodeKind::ExprRange && op.prec > kRange) break;
    Marker m = precede(lhs);
    bump_n(op.len);
    if (op.kind == NodeKind::ExprCast) {
      type(false);
    } else if (op.kind == NodeKind::ExprRange) {
      if (at_expr_start() && !((sub & kNoStruct) && at_group(Delimiter::Brace)))
        expr_bp(kRange + 1, sub);
    } else {
      // `let` may continue a chain of conditions, and only that.
      uint8_t rhs = (op.prec == kAnd || op.prec == kOr) ? (sub | (r & kLet)) : sub;
      expr_bp(op.prec == kAssign ? kAssign : op.prec + 1, rhs);
    }
    lhs = complete(m, op.kind);
  }
  return lhs;
}

// Prefix = Attr* ('-' | '!' | '*' | '&' 'mut'? | '&' 'raw' ('const'|'mut') | 'box') Prefix
//        | Attr* ('..' | '..=') Expr? | Attr* Postfix
Completed Parser::prefix_expr(uint8_t r) {
  if (at_stack_limit()) return on_fresh_stack([&] { return prefix_expr(r); });
  Depth d(*this);
  Marker m = start();
  outer_attrs();
  const Token* t = peek();
  if (!t) fail_here(msg::expected_expression);
  uint8_t sub = r & kNoStruct;
  if (t->is_punct('-') || t->is_punct('!') || t->is_punct('*')) {
    bump();
    prefix_expr(sub);
    return complete(m, NodeKind::ExprUnary);
  }
  if (t->is_punct('&')) {
    bump();
    if (at_kw(sym::kw_raw) && (at_kw(sym::kw_const, 1) || at_kw(sym::kw_mut, 1))) {
      bump_n(2);
      prefix_expr(sub);
      return complete(m, NodeKind::ExprRawRef);
    }
    eat_kw(sym::kw_mut);
    prefix_expr(sub);
    return complete(m, NodeKind::ExprRef);
  }
  if (t->is_ident(sym::kw_box)) {
    bump();
    prefix_expr(sub);
    return complete(m, NodeKind::ExprBox);
  }
  if (at_op("..")) {
    bump_n(at_op("..=") ? 3 : 2);
    if (at_expr_start() && !((sub & kNoStruct) && at_group(Delimiter::Brace)))
      expr_bp(kRange + 1, sub);
    return complete(m, NodeKind::ExprRange);
  }
  Completed atom = block_like_expr(m, r);
  return postfix_expr(atom, r);
}

// Postfix = Atom ('?' | '.' 'await' | '.' Member | '.' Name ('::' GenericArgs)? Args | Args
//           | '[' Expr ']')*
Completed Parser::postfix_expr(Completed lhs, uint8_t r) {
  if ((r & kStmt) && is_block_like(lhs) && !at_punct('?') && !(at_punct('.') && !at_op("..")))
    return lhs;
  for (;;) {
    const Token* t = peek();
    if (!t) return lhs;
    if (t->is_punct('?')) {
      Marker m = precede(lhs);
      bump();
      lhs = complete(m, NodeKind::ExprTry);
    } else if (t->is_punct('.') && !at_op("..")) {
      Marker m = precede(lhs);
      bump();
      // `x.await()` and `x.await::<T>()` call a method of that name (2015 edition).
      if (at_kw(sym::kw_await) && !at_group(Delimiter::Parenthesis, 1) && !at_op_at(1, "::")) {
        bump();
        lhs = complete(m, NodeKind::ExprAwait);
      } else if (at_literal()) {
        // `t.0`, and `t.0.1` which arrives as one float literal; no suffix, no exponent.
        const Token* lit = peek();
        bool plain = lit->lit_kind() == LitKind::Integer || lit->lit_kind() == LitKind::Float;
        for (char c : lit->symbol().text()) plain = plain && ((c >= '0' && c <= '9') || c == '.');
        if (!plain) fail_here(msg::expected_identifier);
        bump();
        lhs = complete(m, NodeKind::ExprField);
      } else {
        expect_any_ident();
        bool call = false;
        if (at_op("::") && pos_ + 2 < end_ && pos_[2].is_punct('<')) {
          bump_n(2);
          generic_args();
          call = true;
        }
        if (at_group(Delimiter::Parenthesis)) {
          arg_list();
          call = true;
        } else if (call) {
          fail(expected_group(cursor(), Delimiter::Parenthesis));
        }
        lhs = complete(m, call ? NodeKind::ExprMethodCall : NodeKind::ExprField);
      }
    } else if (t->is_group(Delimiter::Parenthesis)) {
      Marker m = precede(lhs);
      arg_list();
      lhs = complete(m, NodeKind::ExprCall);
    } else if (t->is_group(Delimiter::Bracket)) {
      Marker m = precede(lhs);
      enter(Delimiter::Bracket);
      expr();
      leave();
      lhs = complete(m, NodeKind::ExprIndex);
    } else {
      return lhs;
    }
  }
}

// ArgList = '(' (Expr (',' Expr)* ','?)? ')'
void Parser::arg_list() {
  Marker a = start();
  enter(Delimiter::Parenthesis);
  while (!at_end()) {
    expr();
    if (!eat_punct(',')) break;
  }
  leave();
  complete(a, NodeKind::ArgList);
}

// The atoms, with a label before loops and blocks: `'a: loop {}`, `'b: { ... }`.
Completed Parser::block_like_expr(Marker m, uint8_t r) {
  if (at_lifetime() && at_punct(':', lifetime_trees())) {
    Marker l = start();
    lifetime();
    bump();
    complete(l, NodeKind::Label);
    if (at_block()) {
      block();
      return complete(m, NodeKind::ExprBlock);
    }
    if (!at_kw(sym::kw_loop) && !at_kw(sym::kw_while) && !at_kw(sym::kw_for))
      fail_here(msg::expected_expression);
  }
  return atom_expr_at(m, r);
}

}  // namespace quillow::parser
