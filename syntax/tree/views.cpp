/*
 * Reads attributes, signatures, function bodies, statements and calls through node handles. A
 * missing piece is an invalid handle with no children, so these functions then return false, null
 * or an empty result.
 */
#include "syntax/tree/views.h"

namespace quillow {

bool attr_is_inner(NodeRef attr) {
  auto kids = attr.children();
  // Index 1 is read only after the size test, so an attribute with fewer than two children does
  // not count as inner.
  return kids.size() > 1 && kids[1].is_token() && attr.token_at(kids[1]).is_punct('!');
}

const Token* SignatureView::qualifier(Symbol s) const {
  for (Elem e : node.children()) {
    if (!e.is_token()) continue;  // the ABI node
    const Token& t = node.token_at(e);
    if (t.is_ident(sym::kw_fn)) break;
    if (t.is_ident(s)) return &t;
  }
  return nullptr;
}

TokenStream SignatureView::qualifier_tokens() const {
  TokenStream out;
  for (Elem e : node.children()) {
    if (!e.is_token()) break;  // the ABI node or the first group ends the qualifiers
    const Token& t = node.token_at(e);
    if (t.is_ident(sym::kw_fn)) break;
    out.push(t);
  }
  return out;
}

std::vector<NodeRef> FnItemView::attrs() const {
  std::vector<NodeRef> out = outer_attrs();
  for (NodeRef a : inner_attrs()) out.push_back(a);
  return out;
}

std::vector<NodeRef> FnItemView::stmts() const {
  std::vector<NodeRef> out;
  // The block holds its inner attributes as children too, so only nodes of a statement kind are
  // kept.
  for (NodeRef n : block().child_nodes())
    if (is_stmt(n.kind())) out.push_back(n);
  return out;
}

NodeRef stmt_expr(NodeRef stmt) {
  if (!stmt.is(NodeKind::StmtExpr) && !stmt.is(NodeKind::StmtMacro)) return NodeRef();
  return stmt.child(NodeCategory::Expr);
}

std::vector<NodeRef> call_args(NodeRef call) {
  std::vector<NodeRef> out;
  for (NodeRef a : call.child(NodeKind::ArgList).child_nodes())
    if (is_expr(a.kind())) out.push_back(a);
  return out;
}

}  // namespace quillow
