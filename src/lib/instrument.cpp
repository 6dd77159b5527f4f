#include "src/lib/instrument.h"

#include "src/attr/instrument_args.h"
#include "syntax/diagnostics.h"

namespace quillow {

TokenStream instrument(TokenSlice args, TokenSlice item) {
  Result<InstrumentArgs> parsed = parse_instrument_args(args);
  // Faulty arguments are the only thing reported; the item is dropped.
  if (!parsed) return compile_error_tokens(parsed.error());
  return TokenStream(item);
}

}  // namespace quillow
