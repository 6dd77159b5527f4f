#include "syntax/tree/tree.h"

#include <string>

namespace quillow {

namespace {

struct KindInfo {
  std::string_view name;
  NodeCategory category;
};

constexpr KindInfo kKinds[] = {
#define QUILLOW_NODE_INFO(name, cat) {#name, NodeCategory::cat},
    QUILLOW_NODE_KINDS(QUILLOW_NODE_INFO)
#undef QUILLOW_NODE_INFO
};

bool same_token(const Token& a, const Token& b) {
  if (a.kind != b.kind || a.sub != b.sub) return false;
  switch (a.kind) {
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
  NodeRec r{kind, 0, static_cast<uint32_t>(elems.size()), static_cast<uint32_t>(children.size())};
  elems.insert(elems.end(), children.begin(), children.end());
  nodes.push_back(r);
  return static_cast<uint32_t>(nodes.size() - 1);
}

uint32_t Tree::import(const Tree& src, uint32_t id) {
  // Children are copied first so that each node's own list can be written in one run.
  const NodeRec& r = src.nodes[id];
  std::vector<Elem> kids;
  kids.reserve(r.count);
  for (uint32_t i = 0; i < r.count; ++i) {
    Elem e = src.elems[r.first + i];
    switch (e.tag()) {
      case Elem::Tok:
      case Elem::Open:
        kids.push_back(Elem::make(e.tag(), add_token(src.tokens[e.index()])));
        break;
      case Elem::Close:
        kids.push_back(e);
        break;
      case Elem::Node:
        kids.push_back(Elem::make(Elem::Node, import(src, e.index())));
        break;
    }
  }
  return add_node(src.nodes[id].kind, kids);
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
  for (Elem e : children()) {
    if (e.is_token() || e.tag() == Elem::Open) return &token_at(e);
    if (e.is_node())
      if (const Token* t = node_at(e).first_token()) return t;
  }
  return nullptr;
}

Span NodeRef::span() const {
  const Token* t = first_token();
  return t ? t->span : Span::call_site();
}

namespace {

// Appends the subtree's records. Group headers are copied whole and their extent is set when the
// group closes, so the output records equal the input records.
void print_into(const Tree& t, uint32_t id, std::vector<Token>& out, std::vector<size_t>& open) {
  const NodeRec& r = t.nodes[id];
  for (uint32_t i = 0; i < r.count; ++i) {
    Elem e = t.elems[r.first + i];
    switch (e.tag()) {
      case Elem::Tok:
        out.push_back(t.tokens[e.index()]);
        break;
      case Elem::Open:
        open.push_back(out.size());
        out.push_back(t.tokens[e.index()]);
        break;
      case Elem::Close: {
        size_t at = open.back();
        open.pop_back();
        out[at].value = static_cast<uint32_t>(out.size() - at - 1);
        break;
      }
      case Elem::Node:
        print_into(t, e.index(), out, open);
        break;
    }
  }
}

}  // namespace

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
  if (n.valid()) t.root = t.import(*n.tree(), n.id());
  return Syntax(std::move(t));
}

Syntax Syntax::empty_node(NodeKind kind) {
  Tree t;
  t.root = t.add_node(kind, {});
  return Syntax(std::move(t));
}

bool structurally_equal(NodeRef a, NodeRef b) {
  if (!a.valid() || !b.valid()) return a.valid() == b.valid();
  if (a.kind() != b.kind()) return false;
  auto ca = a.children();
  auto cb = b.children();
  if (ca.size() != cb.size()) return false;
  for (size_t i = 0; i < ca.size(); ++i) {
    if (ca[i].tag() != cb[i].tag()) return false;
    switch (ca[i].tag()) {
      case Elem::Tok:
      case Elem::Open:
        if (!same_token(a.token_at(ca[i]), b.token_at(cb[i]))) return false;
        break;
      case Elem::Close:
        break;
      case Elem::Node:
        if (!structurally_equal(a.node_at(ca[i]), b.node_at(cb[i]))) return false;
        break;
    }
  }
  return true;
}

namespace {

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
