#pragma once
// The expansion entry: what `#[instrument(args)] item` becomes. The bridge calls it with the
// decoded argument and item tokens and returns its result to the compiler.

#include "syntax/token.h"

namespace quillow {

// The tokens that replace `item`. May throw only on exhaustion; the bridge turns that into a
// compile error at the call site.
TokenStream expand(TokenSlice args, TokenSlice item);

}  // namespace quillow
