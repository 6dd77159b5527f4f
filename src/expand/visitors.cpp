/*
 * Renders paths as plain text and rewrites types and identifiers inside syntax trees. Both
 * visitors edit the tree being walked: the new node is added to that same tree and the slot is
 * then pointed at it. What `visit_type` returns decides whether the walk goes on into the type.
 */
#include "src/expand/visitors.h"

namespace quillow {

std::string path_to_string(NodeRef path) {
  std::string out;
  if (!path.valid()) return out;
  // `<T as Tr>::a` reads `Tr::a`: the trait's path is part of the path, its self type is not.
  std::vector<NodeRef> segments;
  if (NodeRef qself = path.child(NodeKind::QSelf))
    if (NodeRef trait = qself.child(NodeKind::Path))
      segments = trait.children_of(NodeKind::PathSegment);
  for (NodeRef s : path.children_of(NodeKind::PathSegment)) segments.push_back(s);
  out.reserve(segments.size() * 5);
  for (size_t i = 0; i < segments.size(); ++i) {
    if (i) out += "::";
    if (const Token* name = segments[i].first_ident()) out += ident_text(*name);
  }
  return out;
}

void IdentAndTypesRenamer::visit_ident(Tree& tree, Token& ident) {
  (void)tree;
  // Pairs apply in order to the current token: with `a` to `b`, then `b` to `c`, an `a` ends as
  // `c`.
  for (const auto& [from, to] : ident_replacements)
    if (ident.same_ident(from)) ident = to;
}

bool IdentAndTypesRenamer::visit_type(Tree& tree, NodeSlot slot) {
  for (const auto& [text, replacement] : type_replacements) {
    // Read from the slot again for each pair, since an earlier pair may have replaced the node.
    NodeRef t = tree.node(slot.node(tree));
    if (!t.is(NodeKind::TypePath) || path_to_string(t.child(NodeKind::Path)) != text) continue;
    const Tree& from = replacement.tree();
    if (from.root == Tree::kNone) continue;
    uint32_t copy = tree.import(from, from.root);
    // The replacement is a path type; a bare path is wrapped into one.
    if (tree.nodes[copy].kind == NodeKind::Path) {
      Elem child = Elem::make(Elem::Node, copy);
      copy = tree.add_node(NodeKind::TypePath, std::span<const Elem>(&child, 1));
    }
    slot.replace(tree, copy);
  }
  return false;  // types are not entered
}

bool ImplTraitEraser::visit_type(Tree& tree, NodeSlot slot) {
  uint32_t id = slot.node(tree);
  // Going on into other types reaches a nested one, as in `Box<impl Tr>`.
  if (tree.nodes[id].kind != NodeKind::TypeImpl) return true;
  Span at = tree.node(id).span();
  Elem underscore = Elem::make(Elem::Tok, tree.add_token(Token::ident(sym::kw_underscore, at)));
  slot.replace(tree, tree.add_node(NodeKind::TypeInfer, std::span<const Elem>(&underscore, 1)));
  return false;
}

Syntax erase_impl_trait(NodeRef type) {
  Syntax copy = Syntax::copy_of(type);
  ImplTraitEraser eraser;
  // The root counts too: a type that is itself `impl Tr` becomes `_`.
  eraser.visit_root(copy);
  return copy;
}

}  // namespace quillow
