#pragma once
// Rewrites a function that only builds and returns a future (see async_info.h) so that its span
// covers the future's execution: the outer function comes back as written except for one
// statement, the async block rebuilt around an instrumented body, or the inner async function
// replaced by its instrumented definition.

#include <string_view>

#include "src/attr/instrument_args.h"
#include "src/expand/async_info.h"
#include "syntax/token.h"

namespace quillow {

// `fn_name` is the outer function's name, the span's default name in both shapes. Never fails:
// an error of the argument list against the function is part of the returned tokens.
TokenStream gen_async(AsyncInfo info, InstrumentArgs args, std::string_view fn_name);

}  // namespace quillow
