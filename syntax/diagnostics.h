#pragma once
// How parse errors are worded and placed. Every parser of the system composes its messages
// here, so the same situation always reads the same way.
//
// A parse walks a cursor over one scope: the whole input (whose scope span is the call site) or
// the content of a group it entered (whose scope span is the group's closing delimiter).

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/error.h"
#include "syntax/messages.def"
#include "syntax/token.h"

namespace quillow {

namespace msg {
#define QUILLOW_MSG_CONST(name, text) inline constexpr std::string_view name = text;
QUILLOW_MESSAGES(QUILLOW_MSG_CONST)
#undef QUILLOW_MSG_CONST
}  // namespace msg

// Where a parse stands: the scope's span and the next token, or null at the end of the scope.
struct Cursor {
  Span scope;
  const Token* next = nullptr;
};

// Rule 1: "unexpected end of input, T" at the scope span at the end, else T at the next token
// (a group's opening delimiter).
Error error_at_cursor(Cursor at, std::string_view text);

// Rule 2: the error of a lookahead that tested `alternatives` (display texts, in order).
Error lookahead_error(Cursor at, std::span<const std::string_view> alternatives);

// Rule 3, punctuation: "expected `P`" at the next token, or at the scope span at the end,
// never with the end-of-input prefix.
Error expected_punct(Cursor at, std::string_view punct);
// Rule 3, keyword K: "expected `K`" by rule 1.
Error expected_keyword(Cursor at, std::string_view keyword);
// Rule 3, identifier: "expected identifier" or, at a reserved word,
// "expected identifier, found keyword `K`", by rule 1.
Error expected_identifier(Cursor at);
// Rule 3 for a delimited group.
Error expected_group(Cursor at, Delimiter d);

// The `compile_error! { "text" }` invocations for every message of `e`, written
// `::core::compile_error!` when the message is at the call site.
TokenStream compile_error_tokens(const Error& e);

}  // namespace quillow
