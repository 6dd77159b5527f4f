#pragma once
// Formats Rust source with `rustfmt` from PATH, when there is one.

#include <optional>
#include <string>

namespace quillow {

// The formatted text, or none when rustfmt is not on PATH or refuses the input.
std::optional<std::string> format_with_rustfmt(const std::string& source);

}  // namespace quillow
