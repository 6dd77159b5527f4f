#include "src/expand/params.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillow {

namespace {

// The type names the runtime records as values, in table order.
constexpr std::string_view kDirectTypes[] = {
    "bool",       "str",         "u8",          "i8",           "u16",          "i16",
    "u32",        "i32",         "u64",         "i64",          "u128",         "i128",
    "f32",        "f64",         "usize",       "isize",        "String",       "NonZeroU8",
    "NonZeroI8",  "NonZeroU16",  "NonZeroI16",  "NonZeroU32",   "NonZeroI32",   "NonZeroU64",
    "NonZeroI64", "NonZeroU128", "NonZeroI128", "NonZeroUsize", "NonZeroIsize", "Wrapping",
};
static_assert(std::size(kDirectTypes) == 30);

bool is_direct(const std::string& name) {
  for (std::string_view n : kDirectTypes)
    if (n == name) return true;
  return false;
}

// Walks the pattern with a stack of its own: patterns nest as deep as the parser reads them
// (thousands of `&` or tuple levels), far deeper than one native frame per level can afford.
// Subpatterns are pushed in reverse so that bindings come out in written order.
void collect(NodeRef root, RecordType root_rt, std::vector<Binding>& out) {
  std::vector<std::pair<NodeRef, RecordType>> pending{{root, root_rt}};
  auto push_reversed = [&pending](const std::vector<NodeRef>& subs, RecordType rt) {
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) pending.emplace_back(*it, rt);
  };
  while (!pending.empty()) {
    auto [pat, rt] = pending.back();
    pending.pop_back();
    switch (pat.kind()) {
      case NodeKind::PatIdent:
        // A subpattern after `@` binds too, but only the name is recorded. A `box x` shorthand
        // field is a box pattern, which records nothing.
        if (pat.token(sym::kw_box)) break;
        if (const Token* id = pattern_ident(pat)) out.push_back(Binding{*id, rt});
        break;
      case NodeKind::PatRef:
      // A pattern that `macro_rules!` captured (`$p:pat`) arrives in an invisible group: its
      // bindings are the function's parameters as much as written ones are.
      case NodeKind::PatGroup:
        if (NodeRef inner = pat.child(NodeCategory::Pat)) pending.emplace_back(inner, rt);
        break;
      case NodeKind::PatStruct: {
        std::vector<NodeRef> subs;
        for (NodeRef field : pat.children_of(NodeKind::PatField))
          if (NodeRef sub = field.child(NodeCategory::Pat)) subs.push_back(sub);
        push_reversed(subs, RecordType::DebugFormatted);
        break;
      }
      case NodeKind::PatTuple:
      case NodeKind::PatTupleStruct: {
        std::vector<NodeRef> subs;
        for (NodeRef element : pat.child_nodes())
          if (is_pat(element.kind())) subs.push_back(element);
        push_reversed(subs, RecordType::DebugFormatted);
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace

const Token* pattern_ident(NodeRef pat) {
  if (!pat.is(NodeKind::PatIdent)) return nullptr;
  for (Elem e : pat.children()) {
    if (!e.is_token()) continue;
    const Token& t = pat.token_at(e);
    if (t.is_ident(sym::kw_ref) || t.is_ident(sym::kw_mut) || t.is_ident(sym::kw_box)) continue;
    if (t.is_ident()) return &t;
  }
  return nullptr;
}

RecordType parse_from_ty(NodeRef type) {
  while (type.is(NodeKind::TypeRef)) type = type.child(NodeCategory::Type);
  if (!type.is(NodeKind::TypePath)) return RecordType::DebugFormatted;
  std::vector<NodeRef> segments = type.child(NodeKind::Path).children_of(NodeKind::PathSegment);
  if (segments.empty()) return RecordType::DebugFormatted;
  const Token* name = segments.back().first_ident();
  return name && is_direct(ident_text(*name)) ? RecordType::Direct : RecordType::DebugFormatted;
}

namespace {

constexpr uint32_t kMaxRecordedTypeDepth = 100;

// Whether types nest in `type` (itself counted) more than `limit` levels deep. The walk keeps a
// stack of its own, as `collect` does.
bool nests_deeper_than(NodeRef type, uint32_t limit) {
  std::vector<std::pair<NodeRef, uint32_t>> pending{{type, 0}};
  while (!pending.empty()) {
    auto [node, depth] = pending.back();
    pending.pop_back();
    if (is_type(node.kind()) && ++depth > limit) return true;
    for (NodeRef child : node.child_nodes()) pending.emplace_back(child, depth);
  }
  return false;
}

bool binds_whole_value(NodeRef pat) {
  if (!pat.is(NodeKind::PatIdent) || pat.token(sym::kw_ref) || pat.token(sym::kw_box)) return false;
  // `x @ pattern` binds the whole value too, but the subpattern may move parts out of it.
  return !pat.child(NodeCategory::Pat).valid();
}

}  // namespace

ParamRecording param_recording(NodeRef pattern, NodeRef type) {
  uint32_t references = 0;
  while (type.is(NodeKind::TypeRef)) {
    type = type.child(NodeCategory::Type);
    ++references;
  }
  ParamRecording r;
  if (references >= 2 && binds_whole_value(pattern)) r.derefs = references - 1;
  uint32_t kept = references - r.derefs;
  r.too_deep = kept > kMaxRecordedTypeDepth ||
               (type.valid() && nests_deeper_than(type, kMaxRecordedTypeDepth - kept));
  return r;
}

std::vector<Binding> param_names(NodeRef pattern, RecordType rt) {
  std::vector<Binding> out;
  if (pattern.valid()) collect(pattern, rt, out);
  return out;
}

}  // namespace quillow
