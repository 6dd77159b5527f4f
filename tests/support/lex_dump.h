#pragma once
// Compact text forms of lexed tokens, so lexer tests can state expected tokens in one line.

#include <string>
#include <string_view>

#include "syntax/source_map.h"
#include "syntax/token.h"

namespace quillow::testing {

// Tokens separated by spaces, except that a joint punctuation is glued to what follows;
// literals are written ⟨Kind text⟩, raw identifiers r#name, groups with their delimiters
// (`⟦...⟧` for none-delimited ones). E.g. `'a: ::<⟨Integer 1⟩>` for `'a: ::<1>`.
std::string dump(TokenSlice tokens);

// The same form with the source text of every token's span after it, as `tok@"text"`, and for
// groups the texts of the open and close spans.
std::string dump_spans(const SourceMap& map, TokenSlice tokens);

// The name of a literal kind, e.g. "StrRaw".
std::string_view lit_kind_name(LitKind k);

}  // namespace quillow::testing
