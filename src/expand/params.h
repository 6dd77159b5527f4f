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
  // Recorded as the name of its type: a type nested deeper than the compiler checks the
  // recording traits by default (`Debug` of a tuple of tuples looks at every level).
  TypeName,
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

// How a parameter is recorded beyond its bindings' record types: the references that the
// recording dereferences before taking the value (the compiler would otherwise check the
// recording trait once per reference, and fail with an overflow for a few hundred of them), and
// whether the type is nested too deep for any trait-based recording.
struct ParamRecording {
  uint32_t derefs = 0;
  bool too_deep = false;
};

// For a parameter `pattern: type`: a name bound by value (`x`, `mut x`) of a type written with
// n >= 2 leading references is dereferenced n - 1 times, down to one reference; other patterns
// are not. The type is too deep when the types nested in it, with the references that are not
// dereferenced, go more than 100 levels deep (rustc's default limit is 128).
ParamRecording param_recording(NodeRef pattern, NodeRef type);

}  // namespace quillow
