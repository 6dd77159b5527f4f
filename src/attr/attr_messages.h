#pragma once
// The fixed messages of the argument language (`msg::NAME`, declared in attr_messages.def),
// beside the syntax layer's own of syntax/diagnostics.h.

#include <string_view>

#include "src/attr/attr_messages.def"

namespace quillow::msg {
#define QUILLOW_MSG_CONST(name, text) inline constexpr std::string_view name = text;
QUILLOW_ATTR_MESSAGES(QUILLOW_MSG_CONST)
#undef QUILLOW_MSG_CONST
}  // namespace quillow::msg
