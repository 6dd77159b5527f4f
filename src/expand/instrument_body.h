#pragma once
// The second half of an instrumented body: the error and return events and the eight forms in
// which the written body is wrapped (synchronous or asynchronous, each with or without either
// event).

#include <optional>

#include "src/attr/event_args.h"
#include "src/attr/level.h"
#include "syntax/token.h"

namespace quillow {

// The locals of the generated code that the written body could see: the span and the guard.
// Each is its usual name unless a parameter has that name, which the generated local would hide
// from the body; it then gets a name that no parameter has.
struct GeneratedNames {
  Token span;
  Token guard;
};

// The names for the parameter list `param_tokens` (its tokens as written), at the call site.
GeneratedNames generated_names(TokenSlice param_tokens);

struct BodyParts {
  TokenStream span_expr;          // the span-creation expression, or the skip error
  TokenStream follows_from_stmt;  // `for cause in ... { ... }`, or nothing
  Level level;                    // the span's effective level
  TokenStream target;             // the target tokens of the span and of the events
  TokenSlice body;                // the body as written, inserted verbatim
  Span body_span;                 // the span of the body's first token tree
  bool is_async = false;
  const std::optional<EventArgs>* err_event = nullptr;
  const std::optional<EventArgs>* ret_event = nullptr;
  const GeneratedNames* names = nullptr;  // the usual names when null
  TokenStream whole_params;               // `(&a, &b,)`: every parameter binding, or nothing
};

// The statements and tail expression of the new function body, without its braces.
TokenStream instrument_body(const BodyParts& parts);

}  // namespace quillow
