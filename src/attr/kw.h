#pragma once
// The ten keywords of the argument language. They are ordinary identifiers of the language, not
// reserved words, so they are recognised by their exact text: `Name` and `r#name` are not the
// keyword `name`.

#include <string_view>

#include "src/attr/attr_symbols.h"
#include "syntax/diagnostics.h"
#include "syntax/parse_stream.h"
#include "syntax/symbol.h"

namespace quillow {

// One keyword of the argument language: its symbol, its bare text and how a lookahead names it.
struct KeywordInfo {
  Symbol symbol;
  std::string_view text;
  std::string_view display;  // the text between backticks
};

// A matched keyword token: the span of the identifier it matched.
template <const KeywordInfo& K>
struct KeywordToken {
  Span span;

  static const KeywordInfo& info() { return K; }
  static std::string_view display() { return K.display; }
  static bool peek(const ParseStream& s) { return s.peek_ident(K.symbol); }
  // "expected `K`" by the rule of the cursor when the next token is not the keyword.
  static Result<KeywordToken> parse(ParseStream& s) {
    if (!peek(s)) return expected_keyword(s.cursor(), K.text);
    return KeywordToken{s.advance()->span};
  }
};

namespace kw {

#define QUILLOW_KEYWORDS(X) \
  X(fields)                 \
  X(skip)                   \
  X(skip_all)               \
  X(level)                  \
  X(target)                 \
  X(parent)                 \
  X(follows_from)           \
  X(name)                   \
  X(err)                    \
  X(ret)

#define QUILLOW_KEYWORD_INFO(word) \
  inline constexpr KeywordInfo word##_info{sym::word, #word, "`" #word "`"};
QUILLOW_KEYWORDS(QUILLOW_KEYWORD_INFO)
#undef QUILLOW_KEYWORD_INFO

#define QUILLOW_KEYWORD_TYPE(word) using word = KeywordToken<word##_info>;
QUILLOW_KEYWORDS(QUILLOW_KEYWORD_TYPE)
#undef QUILLOW_KEYWORD_TYPE

}  // namespace kw

// Asks `la` about the keyword `K`, recording its display text.
template <class K>
bool peek_keyword(Lookahead& la) {
  return la.peek_keyword(K::info().symbol, K::display());
}

}  // namespace quillow
