#pragma once
// The syntax tree: one uniform concrete tree of kind-tagged nodes, stored in flat arrays.
//
// A `Tree` owns three arrays: the tokens it was read from (each input token exactly once, a group
// as its header record), the nodes, and the child lists of all nodes. A node's children are one
// contiguous run of `Elem` entries: a token, a child node, or the opening or closing of a group
// whose content follows in the same list. Printing, deep copy, equality and the visitors are
// therefore written once for every kind, and replacing an identifier or a type is overwriting
// one token or one child slot.
//
// `NodeRef` is a read-only handle (tree and node index); `Syntax` owns a tree with a root node.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "syntax/token.h"
#include "syntax/tree/nodes.def"

namespace quillow {

enum class NodeKind : uint16_t {
#define QUILLOW_NODE_ENUM(name, cat) name,
  QUILLOW_NODE_KINDS(QUILLOW_NODE_ENUM)
#undef QUILLOW_NODE_ENUM
};

enum class NodeCategory : uint8_t { Other, Item, Stmt, Expr, Pat, Type };

NodeCategory category(NodeKind k);
std::string_view kind_name(NodeKind k);
inline bool is_type(NodeKind k) {
  return category(k) == NodeCategory::Type;
}
inline bool is_expr(NodeKind k) {
  return category(k) == NodeCategory::Expr;
}
inline bool is_pat(NodeKind k) {
  return category(k) == NodeCategory::Pat;
}
inline bool is_item(NodeKind k) {
  return category(k) == NodeCategory::Item;
}
inline bool is_stmt(NodeKind k) {
  return category(k) == NodeCategory::Stmt;
}

// One entry of a child list.
struct Elem {
  enum Tag : uint32_t { Tok = 0, Node = 1, Open = 2, Close = 3 };
  uint32_t bits = 0;

  static Elem make(Tag t, uint32_t index) { return Elem{(index << 2) | t}; }
  Tag tag() const { return static_cast<Tag>(bits & 3); }
  uint32_t index() const { return bits >> 2; }  // token index (Tok, Open) or node index
  bool is_token() const { return tag() == Tok; }
  bool is_node() const { return tag() == Node; }
};
static_assert(sizeof(Elem) == 4);

struct NodeRec {
  NodeKind kind;
  uint16_t reserved = 0;
  uint32_t first = 0;  // index of the first child in `Tree::elems`
  uint32_t count = 0;  // number of children
};
static_assert(sizeof(NodeRec) == 12);

class NodeRef;

class Tree {
 public:
  static constexpr uint32_t kNone = 0xffffffffu;

  std::vector<Token> tokens;
  std::vector<NodeRec> nodes;
  std::vector<Elem> elems;
  uint32_t root = kNone;

  NodeRef node(uint32_t id) const;
  NodeRef root_node() const;

  // Copies the subtree `id` of `src` into this tree and returns the index of the copy. Child
  // lists stay contiguous, so the copy is as compact as a freshly parsed tree.
  uint32_t import(const Tree& src, uint32_t id);
  // A node with the given children, appended; returns its index.
  uint32_t add_node(NodeKind kind, std::span<const Elem> children);
  uint32_t add_token(const Token& t) {
    tokens.push_back(t);
    return static_cast<uint32_t>(tokens.size() - 1);
  }
};

// A read-only handle to one node. Cheap to copy; valid while the tree lives and is not grown.
class NodeRef {
 public:
  NodeRef() = default;
  NodeRef(const Tree* tree, uint32_t id) : tree_(tree), id_(id) {}

  bool valid() const { return tree_ != nullptr && id_ != Tree::kNone; }
  explicit operator bool() const { return valid(); }
  const Tree* tree() const { return tree_; }
  uint32_t id() const { return id_; }
  NodeKind kind() const { return rec().kind; }
  bool is(NodeKind k) const { return valid() && kind() == k; }

  // Empty for an invalid handle, so accessors chain safely: `ret_type().child(...)`.
  std::span<const Elem> children() const {
    if (!valid()) return {};
    const NodeRec& r = rec();
    return std::span<const Elem>(tree_->elems.data() + r.first, r.count);
  }
  NodeRef node_at(Elem e) const { return NodeRef(tree_, e.index()); }
  const Token& token_at(Elem e) const { return tree_->tokens[e.index()]; }

  // The first child node of kind `k`, or an invalid handle.
  NodeRef child(NodeKind k) const;
  // The first child node of category `c`.
  NodeRef child(NodeCategory c) const;
  // The `n`th child node (tokens and group markers not counted).
  NodeRef nth_node(size_t n) const;
  // All child nodes of kind `k`, in order.
  std::vector<NodeRef> children_of(NodeKind k) const;
  // All child nodes, in order.
  std::vector<NodeRef> child_nodes() const;
  // The first direct child token that is the keyword or identifier `s` (not raw).
  const Token* token(Symbol s) const;
  // The first direct child token that is an identifier (any, raw included).
  const Token* first_ident() const;
  // The first direct child token that is the punctuation `c`.
  const Token* punct(char c) const;
  // The first direct group opened among the children, or null.
  const Token* group() const;

  // The identifier that follows the `fn` keyword among the direct children: a signature's name.
  const Token* first_ident_after_fn() const;

  // The first token of the subtree (the group header for a group), or null for an empty node.
  const Token* first_token() const;
  // The span of the first token; the call site for an empty node.
  Span span() const;

  // Appends the tokens of this subtree to `out`, exactly as read, spans included.
  void print(TokenStream& out) const;
  TokenStream tokens() const;
  // The same into raw records, with the stack of groups left open by the caller.
  void print_into_records(std::vector<Token>& out, std::vector<size_t>& open) const;

 private:
  const NodeRec& rec() const { return tree_->nodes[id_]; }

  const Tree* tree_ = nullptr;
  uint32_t id_ = Tree::kNone;
};

// An owned tree with its root node.
class Syntax {
 public:
  Syntax() = default;
  explicit Syntax(Tree tree) : tree_(std::move(tree)) {}

  bool empty() const { return tree_.root == Tree::kNone; }
  NodeRef root() const { return tree_.root_node(); }
  const Tree& tree() const { return tree_; }
  Tree& tree() { return tree_; }
  TokenStream tokens() const { return root().tokens(); }

  // A compact deep copy of the subtree `n` (which may belong to any tree).
  static Syntax copy_of(NodeRef n);
  // A node with no children.
  static Syntax empty_node(NodeKind kind);

 private:
  Tree tree_;
};

// Prints `n` like `NodeRef::print`, leaving out every child node (at any depth) for which
// `skip(child)` is true.
template <class Pred>
void print_except(NodeRef n, TokenStream& out, Pred&& skip);

// Structural equality: same kinds, same shape, same token kinds, texts, spacing and delimiters.
// Spans are ignored.
bool structurally_equal(NodeRef a, NodeRef b);

// An indented dump of the subtree, one line per node (`KIND`) and per token (`"text"`), for tests
// and golden files.
std::string dump_tree(NodeRef n);

namespace detail {
// Appends one child entry of `n` to `out`, tracking open groups in `open`.
void print_elem(NodeRef n, Elem e, std::vector<Token>& out, std::vector<size_t>& open);
}  // namespace detail

template <class Pred>
void print_except(NodeRef n, TokenStream& out, Pred&& skip) {
  // An explicit stack, like every walk over trees, which can be as deep as an operator chain.
  std::vector<Token>& records = out.records_vector();
  std::vector<size_t> open;
  std::vector<std::pair<NodeRef, size_t>> stack{{n, 0}};
  while (!stack.empty()) {
    auto [node, next] = stack.back();
    auto kids = node.children();
    if (next == kids.size()) {
      stack.pop_back();
      continue;
    }
    stack.back().second = next + 1;
    Elem e = kids[next];
    if (!e.is_node()) {
      detail::print_elem(node, e, records, open);
    } else if (NodeRef c = node.node_at(e); !skip(c)) {
      stack.emplace_back(c, 0);
    }
  }
}

}  // namespace quillow
