#pragma once
// Rebuilds an annotated function around its instrumented body: the attributes, visibility and
// signature again, with their own spans, and in place of the body the warnings and what
// `gen_block` makes of the body wrapped with the fake-return block.

#include <string_view>

#include "src/attr/instrument_args.h"
#include "src/expand/item_fn.h"
#include "syntax/token.h"
#include "syntax/tree/tree.h"

namespace quillow {

// `receiver_type` is the type `Self` stands for in a body moved out of a method, or null.
TokenStream gen_function(MaybeItemFnView view, InstrumentArgs args, std::string_view fn_name,
                         const Syntax* receiver_type);

}  // namespace quillow
