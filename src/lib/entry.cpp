/*
 * Hands the argument and item tokens to `instrument`, returning its result unchanged.
 */
#include "src/lib/entry.h"

#include "src/lib/instrument.h"

namespace quillow {

TokenStream expand(TokenSlice args, TokenSlice item) { return instrument(args, item); }

}  // namespace quillow
