/*
 * Builds, copies, searches, prints, compares and dumps syntax trees held in flat arrays. A lookup
 * scans one run of child entries; a walk over a subtree, other than the recursive dump, keeps its
 * own stack. A group's opening, content and closing lie in the same run, so the printing code
 * pairs them through a stack of output positions and works out each extent anew. `Syntax` fills a
 * fresh `Tree` through `import` or `add_node` and then sets its root.
 */
#include "syntax/tree/tree.h"

#include <string>

namespace quillow {

namespace {

struct KindInfo {
  std::string_view name;
  NodeCategory category;
};

// Indexed by the numeric value of a `NodeKind`. The enum and this table expand the same list, so
// entry and enumerator stay in step.
constexpr KindInfo kKinds[] = {
#define QUILLOW_NODE_INFO(name, cat) {#name, NodeCategory::cat},
    QUILLOW_NODE_KINDS(QUILLOW_NODE_INFO)
#undef QUILLOW_NODE_INFO
};

bool same_token(const Token& a, const Token& b) {
  if (a.kind != b.kind || a.sub != b.sub) return false;
  switch (a.kind) {
    // A group's `value` is its extent, which follows from the content. Only the delimiter in
    // `sub`, compared above, matters here; the caller compares the content entry by entry.
    case TokenKind::Group:
      return true;
    case TokenKind::Punct:
      return a.value == b.value && a.spacing() == b.spacing();
    case TokenKind::Ident:
      return a.value == b.value && a.is_raw() == b.is_raw();
    case TokenKind::Literal:
      return a.value == b.value;
  }
  return false;
}

}  // namespace

NodeCategory category(NodeKind k) {
  return kKinds[static_cast<size_t>(k)].category;
}
std::string_view kind_name(NodeKind k) {
  return kKinds[static_cast<size_t>(k)].name;
}

NodeRef Tree::node(uint32_t id) const {
  return NodeRef(this, id);
}
NodeRef Tree::root_node() const {
  return NodeRef(this, root);
}

uint32_t Tree::add_node(NodeKind kind, std::span<const Elem> children) {
  // `first` must be taken from `elems.size()` before the insert: with 10 entries stored and 3
  // children given, the record says first 10, count 3, and the list grows to 13. `children` must
  // not point into this tree's own `elems`, since the insert may move them.
  NodeRec r{kind, 0, static_cast<uint32_t>(elems.size()), static_cast<uint32_t>(children.size())};
  elems.insert(elems.end(), children.begin(), children.end());
  nodes.push_back(r);
  return static_cast<uint32_t>(nodes.size() - 1);
}

uint32_t Tree::import(const Tree& src, uint32_t id) {
  // Post-order with an explicit stack: a node is written once all its children are, so its own
  // child list is one contiguous run. Long operator chains make deep trees, hence no recursion.
  struct Frame {
    uint32_t node;
    uint32_t next = 0;
    std::vector<Elem> kids;
  };
  std::vector<Frame> stack;
  stack.push_back(Frame{id, 0, {}});
  uint32_t copied = kNone;
  while (!stack.empty()) {
    Frame& f = stack.back();
    const NodeRec& r = src.nodes[f.node];
    if (f.next == r.count) {
      copied = add_node(r.kind, f.kids);
      stack.pop_back();
      // The parent is now on top, and its `next` already points past this child, so the copy lands
      // in the parent's list at the child's original place.
      if (!stack.empty()) stack.back().kids.push_back(Elem::make(Elem::Node, copied));
      continue;
    }
    Elem e = src.elems[r.first + f.next++];
    switch (e.tag()) {
      case Elem::Tok:
      case Elem::Open:
        f.kids.push_back(Elem::make(e.tag(), add_token(src.tokens[e.index()])));
        break;
      case Elem::Close:
        f.kids.push_back(e);
        break;
      case Elem::Node: {
        uint32_t child = e.index();
        // The push may move the frames, which ends the use of `f` for this step.
        stack.push_back(Frame{child, 0, {}});
        break;
      }
    }
  }
  return copied;
}

namespace {

// The child nodes of `n` whose kind satisfies `fits`: the first one, or all of them.
template <class Fits>
NodeRef first_child(NodeRef n, Fits fits) {
  for (Elem e : n.children())
    if (e.is_node() && fits(n.tree()->nodes[e.index()].kind)) return n.node_at(e);
  return NodeRef();
}

}  // namespace

NodeRef NodeRef::child(NodeKind k) const {
  return first_child(*this, [k](NodeKind c) { return c == k; });
}

NodeRef NodeRef::child(NodeCategory c) const {
  return first_child(*this, [c](NodeKind k) { return category(k) == c; });
}

NodeRef NodeRef::nth_node(size_t n) const {
  // `n` counts down only on nodes, since `is_node()` is tested first: for a token, node A, node B
  // and `n` = 1, A lowers it to 0 and B matches.
  for (Elem e : children())
    if (e.is_node() && n-- == 0) return node_at(e);
  return NodeRef();
}

std::vector<NodeRef> NodeRef::children_of(NodeKind k) const {
  std::vector<NodeRef> out;
  for (Elem e : children())
    if (e.is_node() && tree_->nodes[e.index()].kind == k) out.push_back(node_at(e));
  return out;
}

std::vector<NodeRef> NodeRef::child_nodes() const {
  std::vector<NodeRef> out;
  for (Elem e : children())
    if (e.is_node()) out.push_back(node_at(e));
  return out;
}

// Tokens inside a group of this node lie in the same child list, so they are found too. The
// pointer leads into the tree's token array and can go stale once a token is added.
const Token* NodeRef::token(Symbol s) const {
  for (Elem e : children())
    if (e.is_token() && token_at(e).is_ident(s)) return &token_at(e);
  return nullptr;
}

const Token* NodeRef::first_ident() const {
  for (Elem e : children())
    if (e.is_token() && token_at(e).is_ident()) return &token_at(e);
  return nullptr;
}

const Token* NodeRef::punct(char c) const {
  for (Elem e : children())
    if (e.is_token() && token_at(e).is_punct(c)) return &token_at(e);
  return nullptr;
}

const Token* NodeRef::group() const {
  for (Elem e : children())
    if (e.tag() == Elem::Open) return &token_at(e);
  return nullptr;
}

const Token* NodeRef::first_ident_after_fn() const {
  bool after_fn = false;
  for (Elem e : children()) {
    if (!e.is_token()) continue;
    const Token& t = token_at(e);
    if (after_fn && t.is_ident()) return &t;
    if (t.is_ident(sym::kw_fn)) after_fn = true;
  }
  return nullptr;
}

const Token* NodeRef::first_token() const {
  if (!valid()) return nullptr;
  std::vector<std::pair<uint32_t, uint32_t>> stack{{id_, 0}};  // node, next child
  while (!stack.empty()) {
    auto& [node, next] = stack.back();
    const NodeRec& r = tree_->nodes[node];
    // A node without tokens is left again and the search goes on with its parent's next entry, so
    // null means that the whole subtree has no token or group.
    if (next == r.count) {
      stack.pop_back();
      continue;
    }
    Elem e = tree_->elems[r.first + next++];
    if (e.is_token() || e.tag() == Elem::Open) return &tree_->tokens[e.index()];
    if (e.is_node()) stack.emplace_back(e.index(), 0);
  }
  return nullptr;
}

Span NodeRef::span() const {
  const Token* t = first_token();
  return t ? t->span : Span::call_site();
}

namespace {

// Appends the subtree's records. Group headers are copied whole and their extent is set when the
// group closes, so the output records equal the input records. Iterative: trees of long operator
// chains are as deep as the chain is long.
void print_into(const Tree& t, uint32_t id, std::vector<Token>& out, std::vector<size_t>& open) {
  std::vector<std::pair<uint32_t, uint32_t>> stack{{id, 0}};  // node, next child
  while (!stack.empty()) {
    auto& [node, next] = stack.back();
    const NodeRec& r = t.nodes[node];
    if (next == r.count) {
      stack.pop_back();
      continue;
    }
    Elem e = t.elems[r.first + next++];
    switch (e.tag()) {
      case Elem::Tok:
        out.push_back(t.tokens[e.index()]);
        break;
      case Elem::Open:
        open.push_back(out.size());
        out.push_back(t.tokens[e.index()]);
        break;
      case Elem::Close: {
        // Groups nest, so the last position pushed belongs to the group being closed. A closing
        // entry must have its opening before it.
        size_t at = open.back();
        open.pop_back();
        // With the header at 4 and 8 records written, the extent is 8 - 4 - 1 = 3: everything
        // after the header, nested headers included.
        out[at].value = static_cast<uint32_t>(out.size() - at - 1);
        break;
      }
      case Elem::Node:
        stack.emplace_back(e.index(), 0);
        break;
    }
  }
}

}  // namespace

// The single-entry form of `print_into`, for callers that choose which children to print. `open`
// has to be kept between calls, as a group's opening and closing arrive separately. The extent
// counts records really written, so it stays right when nodes inside the group are left out.
void detail::print_elem(NodeRef n, Elem e, std::vector<Token>& out, std::vector<size_t>& open) {
  switch (e.tag()) {
    case Elem::Tok:
      out.push_back(n.token_at(e));
      break;
    case Elem::Open:
      open.push_back(out.size());
      out.push_back(n.token_at(e));
      break;
    case Elem::Close: {
      size_t at = open.back();
      open.pop_back();
      out[at].value = static_cast<uint32_t>(out.size() - at - 1);
      break;
    }
    case Elem::Node:
      n.node_at(e).print_into_records(out, open);
      break;
  }
}

void NodeRef::print_into_records(std::vector<Token>& out, std::vector<size_t>& open) const {
  print_into(*tree_, id_, out, open);
}

void NodeRef::print(TokenStream& out) const {
  if (!valid()) return;
  std::vector<size_t> open;
  print_into(*tree_, id_, out.records_vector(), open);
}

TokenStream NodeRef::tokens() const {
  TokenStream s;
  print(s);
  return s;
}

Syntax Syntax::copy_of(NodeRef n) {
  Tree t;
  // An invalid `n` leaves the root at `kNone`, so the result is `empty()`.
  if (n.valid()) t.root = t.import(*n.tree(), n.id());
  return Syntax(std::move(t));
}

Syntax Syntax::empty_node(NodeKind kind) {
  Tree t;
  t.root = t.add_node(kind, {});
  return Syntax(std::move(t));
}

bool structurally_equal(NodeRef a, NodeRef b) {
  // Two invalid handles are equal; an invalid and a valid one are not.
  if (!a.valid() || !b.valid()) return a.valid() == b.valid();
  std::vector<std::pair<NodeRef, NodeRef>> todo{{a, b}};
  while (!todo.empty()) {
    auto [x, y] = todo.back();
    todo.pop_back();
    if (x.kind() != y.kind()) return false;
    auto cx = x.children();
    auto cy = y.children();
    if (cx.size() != cy.size()) return false;
    for (size_t i = 0; i < cx.size(); ++i) {
      if (cx[i].tag() != cy[i].tag()) return false;
      switch (cx[i].tag()) {
        case Elem::Tok:
        case Elem::Open:
          if (!same_token(x.token_at(cx[i]), y.token_at(cy[i]))) return false;
          break;
        case Elem::Close:
          break;
        case Elem::Node:
          todo.emplace_back(x.node_at(cx[i]), y.node_at(cy[i]));
          break;
      }
    }
  }
  return true;
}

namespace {

// Recurses once per tree level, so it uses call stack in proportion to the depth. A group's
// content is set one step deeper than its opening mark, and the closing only moves the indent
// back, without a line of its own.
void dump_into(NodeRef n, int indent, std::string& out) {
  out.append(indent * 2, ' ');
  out += kind_name(n.kind());
  out += '\n';
  int depth = indent + 1;
  for (Elem e : n.children()) {
    switch (e.tag()) {
      case Elem::Node:
        dump_into(n.node_at(e), depth, out);
        break;
      case Elem::Open: {
        static constexpr const char* kOpen[] = {"(", "{", "[", "⟦"};
        out.append(depth * 2, ' ');
        out += kOpen[n.token_at(e).sub];
        out += '\n';
        ++depth;
        break;
      }
      case Elem::Close:
        --depth;
        break;
      case Elem::Tok: {
        const Token& t = n.token_at(e);
        out.append(depth * 2, ' ');
        out += '"';
        if (t.is_punct())
          out += t.punct();
        else
          out += ident_text(t);
        out += "\"\n";
        break;
      }
    }
  }
}

}  // namespace

std::string dump_tree(NodeRef n) {
  std::string out;
  if (n.valid()) dump_into(n, 0, out);
  return out;
}

}  // namespace quillow
