#pragma once
// The Rust lexer: source text to token trees, the way the compiler hands them to a macro
// (doc comments as `#[doc = "..."]` attributes, multi-character operators as joint punctuation,
// lifetimes as a joint `'` and an identifier, `$crate` as one identifier, comments and
// whitespace dropped).

#include <string>
#include <string_view>

#include "syntax/error.h"
#include "syntax/source_map.h"
#include "syntax/token.h"

namespace quillow {

// Lexes `text` as a new file of `map`; every token gets a span of that file. Malformed input
// (an unterminated literal or comment, unbalanced or mismatched delimiters, a stray character)
// gives an error whose span points at the fault.
//
// The rules are those of the 2021 edition and later (an identifier directly followed by a quote
// or `#` is a reserved prefix). A leading byte order mark and a `#!` line that does not start
// an inner attribute are skipped. Tokens keep the text the compiler would hand over: CR LF
// pairs inside literals read as LF, and non-ASCII identifiers are in Normalization Form C; the
// spans still cover the bytes as written. Nesting depth is limited by memory only.
Result<TokenStream> lex(SourceMap& map, std::string name, std::string text);

}  // namespace quillow
