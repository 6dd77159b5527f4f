#pragma once
// The optional list of `err(...)` and `ret(...)`: a level and a formatting mode.

#include <optional>

#include "src/attr/level.h"
#include "syntax/error.h"
#include "syntax/parse_stream.h"

namespace quillow {

enum class FormatMode { Default, Display, Debug };

struct EventArgs {
  std::optional<Level> explicit_level;
  FormatMode mode = FormatMode::Default;
  Span word;  // the span of the written `err` or `ret`

  // The written level, else `fallback`.
  Level level(const Level& fallback) const { return explicit_level ? *explicit_level : fallback; }
};

// Parses the optional parenthesised list that follows `err` or `ret`; without one, the default.
Result<EventArgs> parse_event_args(ParseStream& s);

}  // namespace quillow
