#pragma once
// The Rust lexer: source text to token trees, the way the compiler hands them to a macro
// (doc comments as `#[doc = r"..."]` attributes, multi-character operators as joint punctuation,
// lifetimes as a joint `'` and an identifier, comments and whitespace dropped).

#include <string>
#include <string_view>

#include "syntax/error.h"
#include "syntax/source_map.h"
#include "syntax/token.h"

namespace quillow {

// Lexes `text` as a new file of `map`; every token gets a span of that file. Malformed input
// (an unterminated literal or comment, unbalanced or mismatched delimiters, a stray character)
// gives an error whose span points at the fault.
Result<TokenStream> lex(SourceMap& map, std::string name, std::string text);

}  // namespace quillow
