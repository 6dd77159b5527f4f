#pragma once
// Values of literal tokens, and string literals made from text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "syntax/token.h"

namespace quillow {

// The decoded value of a string literal token (`"..."` or `r#"..."#`, with every escape and
// line continuation resolved). None for any other token, and for a suffixed string.
std::optional<std::string> string_value(const Token& t);

// The value of an integer literal token (any base, `_` separators, any suffix) as an unsigned
// 64-bit number; none when the token is not an integer literal or the value does not fit.
std::optional<uint64_t> integer_value(const Token& t);

// A string literal token whose decoded value is exactly `text`.
Token make_string_literal(std::string_view text, Span span);

// The escaped Rust source form of `text`, quotes included.
std::string quote_string(std::string_view text);

}  // namespace quillow
