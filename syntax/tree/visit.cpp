#include "syntax/tree/visit.h"

namespace quillow {

bool is_visited_ident(const Token& t) {
  if (!t.is_ident()) return false;
  if (t.is_raw() || !is_reserved(t.symbol())) return true;
  return t.is_ident(sym::kw_self) || t.is_ident(sym::kw_SelfType) || t.is_ident(sym::kw_super) ||
         t.is_ident(sym::kw_crate);
}

void MutVisitor::visit(Tree& tree, NodeSlot slot) {
  uint32_t id = slot.node(tree);
  if (id == Tree::kNone) return;
  if (is_type(tree.nodes[id].kind) && !visit_type(tree, slot)) return;
  walk(tree, slot.node(tree));
}

void MutVisitor::walk(Tree& tree, uint32_t id) {
  // An explicit stack, since trees of long operator chains are as deep as the chain is long. The
  // hooks may append nodes and tokens, so entries are re-read by index on every step.
  std::vector<std::pair<uint32_t, uint32_t>> stack{{id, 0}};  // node, next child
  while (!stack.empty()) {
    auto [node, next] = stack.back();
    const uint32_t first = tree.nodes[node].first;
    if (next == tree.nodes[node].count) {
      stack.pop_back();
      continue;
    }
    stack.back().second = next + 1;
    Elem e = tree.elems[first + next];
    if (e.is_token()) {
      if (is_visited_ident(tree.tokens[e.index()])) visit_ident(tree, tree.tokens[e.index()]);
    } else if (e.is_node()) {
      NodeKind k = tree.nodes[e.index()].kind;
      if (k == NodeKind::TokenTree) continue;
      NodeSlot slot{first + next};
      if (is_type(k) && !visit_type(tree, slot)) continue;
      stack.emplace_back(slot.node(tree), 0);
    }
  }
}

}  // namespace quillow
