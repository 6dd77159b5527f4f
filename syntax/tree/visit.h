#pragma once
// Mutable visitation of syntax trees.
//
// A `MutVisitor` walks a subtree in source order. It calls `visit_ident` on every identifier it
// reaches (path segments, names, method and field names, the names inside lifetimes and labels,
// identifiers in patterns) and `visit_type` on every type node, handing it the slot that holds
// the node so the hook may put another node there. Keywords other than `self`, `Self`, `super`
// and `crate` are not identifiers here. The tokens of macro invocations and attribute arguments
// stay opaque: only a macro's path is visited.
//
// `visit_type` returns whether the walk goes on into the node then in the slot; the default
// does. The walk keeps its own stack, so types nested any number of levels deep cost no
// recursion.

#include <cstdint>

#include "syntax/tree/tree.h"

namespace quillow {

// Where a node is held: a child entry of its parent, or the tree's root.
struct NodeSlot {
  static constexpr uint32_t kRoot = 0xffffffffu;
  uint32_t elem = kRoot;  // index into `Tree::elems`, or kRoot

  uint32_t node(const Tree& t) const { return elem == kRoot ? t.root : t.elems[elem].index(); }
  // Puts node `id` (already in `t`) in this slot; the node that stood there is left unreachable.
  void replace(Tree& t, uint32_t id) const {
    if (elem == kRoot)
      t.root = id;
    else
      t.elems[elem] = Elem::make(Elem::Node, id);
  }
};

class MutVisitor {
 public:
  virtual ~MutVisitor() = default;

  virtual void visit_ident(Tree& tree, Token& ident) {
    (void)tree;
    (void)ident;
  }
  virtual bool visit_type(Tree& tree, NodeSlot slot) {
    (void)tree;
    (void)slot;
    return true;
  }

  // Visits the node in `slot` itself: the type hook for a type, else the default traversal.
  void visit(Tree& tree, NodeSlot slot);
  // Visits the root of `s`, which the hooks may replace.
  void visit_root(Syntax& s) { visit(s.tree(), NodeSlot{}); }
  // The default traversal: every child of node `id`, in order.
  void walk(Tree& tree, uint32_t id);
};

// True for a token that the visitors treat as an identifier.
bool is_visited_ident(const Token& t);

}  // namespace quillow
