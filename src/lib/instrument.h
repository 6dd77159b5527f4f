#pragma once
// The attribute `#[instrument]`: from the argument and item tokens to the tokens that replace
// the item. The function is read strictly first (its whole body parsed) and, when that fails,
// leniently (the body kept as tokens, so that the compiler reports its own syntax errors). At
// most one compile error is produced per call, and every failure ends as tokens.

#include "src/attr/instrument_args.h"
#include "syntax/error.h"
#include "syntax/token.h"

namespace quillow {

TokenStream instrument(TokenSlice args, TokenSlice item);

// The strict path: fails, without reporting, when the item is not a whole function item.
Result<TokenStream> instrument_precise(InstrumentArgs args, TokenSlice item);

// The lenient path: the lenient parse's error becomes the output when it fails.
TokenStream instrument_speculative(InstrumentArgs args, TokenSlice item);

}  // namespace quillow
