// Blocks and statements.
#include "syntax/tree/parser.h"

namespace quillow::parser {

// Block = '{' InnerAttr* Stmt* '}' | Group(Block)
//   A `$b:block` capture stands wherever a block may; its group's delimiters go to the node
//   that holds the block.
void Parser::block() {
  if (at_captured_block()) {
    enter(Delimiter::None);
    block();
    leave();
    return;
  }
  Marker m = start();
  enter(Delimiter::Brace);
  block_contents();
  leave();
  complete(m, NodeKind::Block);
}

void Parser::block_contents() {
  // The items of a block are nobody's: a function there is not a trait's, even in a trait's
  // default body.
  bool outer = trait_items_;
  trait_items_ = false;
  inner_attrs();
  while (!at_end()) stmt();
  trait_items_ = outer;
}

bool Parser::at_block(size_t n) const {
  return at_group(Delimiter::Brace, n) || at_captured_block(n);
}

bool Parser::at_captured_block(size_t n) const {
  const Token* g = nth(n);
  return g && g->is_group(Delimiter::None) && g->value > 0 && g[1].is_group(Delimiter::Brace) &&
         g[1].extent() == g->value;
}

size_t Parser::attrs_extent() const {
  size_t n = 0;
  while (at_punct('#', n) && at_group(Delimiter::Bracket, n + 1)) n += 2;
  return n;
}

// Stmt = ';' | Attr* 'let' Pattern (':' Type)? ('=' Expr ('else' Block)?)? ';'
//      | Attr* Vis? Item | Attr* MacroCall ';'? | Attr* Expr ';'? | Group
void Parser::stmt() {
  if (at_stack_limit()) return on_fresh_stack([&] { stmt(); });
  Marker m = start();
  if (at_punct(';')) {
    bump();
    complete(m, NodeKind::StmtEmpty);
    return;
  }
  if (const Token* g = peek(); g && g->is_group(Delimiter::None) && !at_none_visibility()) {
    // A `$s:stmt` capture holding a `let` or an item; an expression goes the usual way.
    const Token& first = g[1];
    bool let_or_item = first.is_ident(sym::kw_let) || first.is_punct('#') ||
                       first.is_ident(sym::kw_pub) || first.is_group(Delimiter::None);
    if (!let_or_item) {
      Parser inner(TokenSlice::content(g), g->close, tree_);
      let_or_item = inner.at_item_start_at(0);
    }
    if (let_or_item) {
      Depth d(*this);
      enter(Delimiter::None);
      while (!at_end()) stmt();
      leave();
      complete(m, NodeKind::StmtGroup);
      return;
    }
  }
  size_t a = attrs_extent();
  if (at_kw(sym::kw_let, a)) {
    outer_attrs();
    let_stmt(m);
    return;
  }
  if (at_kw(sym::kw_pub, a) || at_item_start_at(a) ||
      (at_none_visibility(a) && at_item_start_at(a + 1))) {
    Marker it = start();
    item_at(it);
    complete(m, NodeKind::StmtItem);
    return;
  }
  Completed e = expr_bp(1, kStmt);
  NodeKind k = kind_of(e);
  bool brace_macro = false;
  if (k == NodeKind::ExprMacro) {
    NodeRef tt =
        tree_.node(stack_[e.pos].index()).child(NodeKind::Macro).child(NodeKind::TokenTree);
    const Token* g = tt.group();
    brace_macro = g && g->delimiter() == Delimiter::Brace;
  }
  if (eat_punct(';')) {
    complete(m, k == NodeKind::ExprMacro ? NodeKind::StmtMacro : NodeKind::StmtExpr);
    return;
  }
  if (brace_macro) {
    complete(m, NodeKind::StmtMacro);
    return;
  }
  if (!at_end() && !is_block_like(e)) fail(expected_punct(cursor(), ";"));
  complete(m, NodeKind::StmtExpr);
}

void Parser::let_stmt(Marker m) {
  expect_kw(sym::kw_let);
  pattern();
  if (eat_punct(':')) type();
  if (at_punct('=') && !at_op("==")) {
    bump();
    expr();
    if (at_kw(sym::kw_else)) {
      Marker e = start();
      bump();
      block();
      complete(e, NodeKind::LetElse);
    }
  }
  // A captured `$s:stmt` holds no semicolon; it follows the group.
  bool captured_end = at_end() && !levels_.empty() && levels_.back().delimiter == Delimiter::None;
  if (!captured_end) expect_punct(';');
  complete(m, NodeKind::StmtLet);
}

}  // namespace quillow::parser
