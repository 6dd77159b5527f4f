#pragma once
// The new body of an instrumented function: the span (name, level, target, parent, follows-from,
// the fields recorded from the parameters and the custom fields) and the wrapped body.

#include <optional>
#include <string_view>
#include <vector>

#include "src/attr/instrument_args.h"
#include "src/expand/params.h"
#include "syntax/token.h"
#include "syntax/tree/tree.h"

namespace quillow {

// One parameter binding recorded on the span.
struct ParamField {
  Token field_name;  // the name on the span, and what `skip(...)` and custom fields match
  Token binding;     // the variable whose value is recorded
  RecordType record_type;
  uint32_t derefs = 0;  // the `*`s before the binding in the recorded value (see param_recording)
  // The parameter carries `#[cfg]` or `#[cfg_attr]`: the compiler removes such a parameter only
  // after the macro has run, so recording it would name a variable that may not exist. It still
  // counts as a parameter for `skip(...)` and custom fields.
  bool conditional = false;
};

// The recorded bindings of a parameter list, in declaration order. With a receiver type (a body
// moved out of a method), a parameter `_self` is recorded under the name `self`.
std::vector<ParamField> param_fields(NodeRef params, const Syntax* receiver_type);

// `body` is inserted verbatim; its first token tree gives the span of the wrapper's tokens.
// `params` is the signature's parameter list. Never fails: a `skip` of a missing parameter
// becomes a compile error inside the returned tokens.
TokenStream gen_block(TokenSlice body, NodeRef params, bool is_async, InstrumentArgs args,
                      std::string_view fn_name, const Syntax* receiver_type);

}  // namespace quillow
