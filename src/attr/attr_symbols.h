#pragma once
// The words of the argument language and of the generated code as fixed symbols (`sym::NAME`,
// declared in attr_symbols.def), numbered after the syntax layer's own and registered with
// every program that includes this header, so that every symbol table holds them.

#include <cstdint>
#include <string_view>

#include "src/attr/attr_symbols.def"
#include "syntax/symbol.h"

namespace quillow {

namespace sym {
enum : uint32_t {
  attr_before_first_id = known_count - 1,
#define QUILLOW_SYM_ENUM(name, text) name##_id,
  QUILLOW_ATTR_SYMBOLS(QUILLOW_SYM_ENUM)
#undef QUILLOW_SYM_ENUM
};
#define QUILLOW_SYM_CONST(name, text) inline constexpr Symbol name{name##_id};
QUILLOW_ATTR_SYMBOLS(QUILLOW_SYM_CONST)
#undef QUILLOW_SYM_CONST
}  // namespace sym

inline constexpr std::string_view kAttrSymbolTexts[] = {
#define QUILLOW_SYM_TEXT(name, text) text,
    QUILLOW_ATTR_SYMBOLS(QUILLOW_SYM_TEXT)
#undef QUILLOW_SYM_TEXT
};
inline const KnownSymbols attr_known_symbols{sym::known_count, kAttrSymbolTexts};

}  // namespace quillow
