#pragma once
// The attribute `#[instrument]`: from the argument and item tokens to the tokens that replace
// the item. At most one compile error is produced per call, and every failure ends as tokens.

#include "syntax/token.h"

namespace quillow {

TokenStream instrument(TokenSlice args, TokenSlice item);

}  // namespace quillow
