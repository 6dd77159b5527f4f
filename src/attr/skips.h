#pragma once
// `skip(a, b, self)`: parameters that are not recorded as fields of the span.

#include <vector>

#include "syntax/error.h"
#include "syntax/parse_stream.h"

namespace quillow {

struct Skips {
  // The skipped identifiers in the order written, each text once. Compared by printed text; the
  // order carries no meaning beyond deciding which missing name is reported first.
  std::vector<Token> names;

  bool contains(const Token& ident) const;
};

// Parses `skip(...)` from a stream positioned at the keyword `skip`.
Result<Skips> parse_skips(ParseStream& s);

}  // namespace quillow
