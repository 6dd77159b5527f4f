#pragma once
// Which variables a parameter binds and how each is recorded on the span.
//
// Both operations are pure functions of the syntax tree of one parameter and report nothing: a
// pattern or type form they do not handle contributes no binding, or the debug-formatted
// recording.

#include <vector>

#include "syntax/token.h"
#include "syntax/tree/tree.h"

namespace quillow {

enum class RecordType : uint8_t {
  Direct,          // recorded as a value the runtime records natively
  DebugFormatted,  // recorded through `::quillow::field::debug`
};

// One variable bound by a parameter pattern: the identifier token taken from the pattern (its
// text and span), and how it is recorded.
struct Binding {
  Token ident;
  RecordType record_type;
};

// The bound name of an identifier pattern (`x`, `mut x`, `ref x`, `x @ ..`), or null for any
// other pattern.
const Token* pattern_ident(NodeRef pat);

// The recording of a parameter of declared type `type`: `Direct` when the last path segment,
// after looking through references, is one of the natively recorded type names (`u8`, `str`,
// `String`, `NonZeroU64`, `Wrapping`, ...), compared as text; `DebugFormatted` otherwise.
RecordType parse_from_ty(NodeRef type);

// The bindings of the parameter pattern `pattern`, depth first, left to right. `rt` applies to an
// identifier pattern at the top or reached through reference patterns only; bindings inside
// struct, tuple and tuple-struct patterns are `DebugFormatted`.
std::vector<Binding> param_names(NodeRef pattern, RecordType rt);

}  // namespace quillow
