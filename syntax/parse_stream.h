#pragma once
// A parse position over token trees, with the scope rules of the diagnostics module.
//
// A `ParseStream` walks the trees of one scope: the whole input of a parse (scope span: the call
// site) or the content of a group entered with `parse_group` (scope span: the group's closing
// delimiter). Errors made from its cursor are therefore worded and placed the same way by every
// parser.
//
// None-delimited groups (what a `macro_rules!` capture such as `$e:expr` arrives as) are
// transparent to every token test and parse here: a Rust programmer who writes
// `#[instrument(level = $lvl)]` expects the captured literal to read as a literal. The stream
// looks through any none-delimited groups at its position to the first real token, and consuming
// that token moves the position into the group. This costs nothing in the flat layout: the end of
// a none-delimited group's content is exactly where its next sibling starts, so the rest of the
// scope is still one contiguous run of trees. Empty none-delimited groups read as nothing at all.
// Parsers that care about the groups themselves (the expression parser treats one as an atom)
// see them through `peek_tree` and `remaining`.
//
// Nested streams share one `ParseState` with the stream they came from. When a nested stream is
// destroyed with real tokens left unread, the state remembers the first such leftover, and
// `parse_whole` reports it once the parse has succeeded ("unexpected token, expected `)`").

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "syntax/diagnostics.h"
#include "syntax/error.h"
#include "syntax/token.h"

namespace quillow {

// What the streams of one whole-input parse share: the first token left unread inside a group
// that a parser entered.
class ParseState {
 public:
  bool has_leftover() const { return leftover_ != nullptr; }
  const Token* leftover() const { return leftover_; }
  Delimiter leftover_delimiter() const { return leftover_delimiter_; }

  // Keeps only the first report.
  void record_leftover(const Token* token, Delimiter d) {
    if (leftover_ == nullptr) {
      leftover_ = token;
      leftover_delimiter_ = d;
    }
  }

  // The error for the remembered leftover, if there is one.
  std::optional<Error> leftover_error() const;

 private:
  const Token* leftover_ = nullptr;
  Delimiter leftover_delimiter_ = Delimiter::None;
};

// An integer literal as the integer test reads it: a literal token, possibly preceded by `-`.
struct IntLit {
  std::optional<Token> minus;  // the `-` of a negative literal
  Token literal;

  bool negative() const { return minus.has_value(); }
  // The span of the first token.
  Span span() const { return minus ? minus->span : literal.span; }
  // The value of the literal token itself, sign not applied (see `integer_value`).
  std::optional<uint64_t> value() const;
};

class ParseStream {
 public:
  // A stream over `tokens` with the given scope span. Without a state, tokens left inside entered
  // groups are not tracked; `parse_whole` supplies one.
  explicit ParseStream(TokenSlice tokens, Span scope = Span::call_site(),
                       ParseState* state = nullptr)
      : pos_(tokens.data()), end_(tokens.data_end()), scope_(scope), state_(state) {}
  ~ParseStream();

  ParseStream(ParseStream&& other) noexcept;
  ParseStream& operator=(ParseStream&&) = delete;
  ParseStream(const ParseStream&) = delete;
  ParseStream& operator=(const ParseStream&) = delete;

  // A copy of this position for speculative parsing. Groups entered through a fork are not
  // tracked for leftovers; commit a successful fork with `advance_to(fork)`.
  ParseStream fork() const;
  // Moves this stream to where `fork` stands; `fork` must come from this stream.
  void advance_to(const ParseStream& fork) { pos_ = fork.pos_; }
  // Moves this stream to `at`, a tree boundary within the remaining tokens (or their end), so
  // that parsers working on `remaining()` can consume from it.
  void advance_to(const Token* at);

  Span scope() const { return scope_; }
  // The group whose content this stream reads; null for a whole input.
  const Token* group() const { return group_; }
  ParseState* state() const { return state_; }

  // True when no real token is left in this scope (empty none-delimited groups count as none).
  bool is_empty() const { return peek() == nullptr; }
  // The next token, looking through none-delimited groups; null at the end of the scope.
  const Token* peek() const { return look_through(pos_); }
  // The token `n` trees after the next one (`peek_nth(0)` is `peek()`), looking through
  // none-delimited groups at each step; null past the end of the scope.
  const Token* peek_nth(size_t n) const;
  // The next tree exactly as stored, a none-delimited group included; null at the end.
  const Token* peek_tree() const { return pos_ < end_ ? pos_ : nullptr; }
  // Where the parse stands, for the rules of the diagnostics module.
  Cursor cursor() const { return Cursor{scope_, peek()}; }
  // The unread trees, none-delimited groups as stored.
  TokenSlice remaining() const { return TokenSlice(pos_, end_); }

  // Single-token tests. None consumes anything.
  // An identifier with the text of `s`, not written raw (`r#name` is not the keyword `name`).
  bool peek_ident(Symbol s) const;
  // An identifier that is not a reserved word (a raw identifier never is).
  bool peek_ident() const;
  // Any identifier, reserved words included.
  bool peek_any_ident() const;
  bool peek_punct(char c) const;
  // A multi-character operator such as "::" or "=>": its characters as punctuation, each but
  // the last joined to the next.
  bool peek_op(std::string_view op) const;
  // A string literal, plain or raw, without a suffix.
  bool peek_str_lit() const;
  // An integer literal, or `-` followed by one.
  bool peek_int_lit() const;
  bool peek_group(Delimiter d) const;

  // Single-token parses. Each consumes what it returns, or consumes nothing and fails with the
  // message of the diagnostics rules.
  // "expected identifier" (or "..., found keyword `K`").
  Result<Token> parse_ident();
  // "expected ident": any identifier, reserved words included.
  Result<Token> parse_any_ident();
  // The keyword `kw`, "expected `kw`".
  Result<Span> parse_keyword(Symbol kw);
  // "expected `c`", never with the end-of-input prefix. Returns the punctuation's span.
  Result<Span> parse_punct(char c);
  // "expected `op`" like `parse_punct`. Returns the span of the first character.
  Result<Span> parse_op(std::string_view op);
  Result<Token> parse_str_lit();
  Result<IntLit> parse_int_lit();
  // Enters a group: consumes it and returns a stream over its content whose scope span is the
  // closing delimiter's. "expected parentheses" and the like when the next token is not one.
  Result<ParseStream> parse_group(Delimiter d);

  // Consumes the next token (looked through none-delimited groups) or, for a delimited group,
  // the whole group. Returns it, or null at the end of the scope.
  const Token* advance();

 private:
  const Token* look_through(const Token* at) const;
  // Consumes the token that `peek()` returned.
  const Token* take() {
    const Token* t = peek();
    pos_ = t + t->extent();
    return t;
  }

  const Token* pos_;
  const Token* end_;
  Span scope_;
  ParseState* state_;
  const Token* group_ = nullptr;
};

// Tests at one position that remember what they were asked about, so that a failure can list
// every alternative the parser would have taken.
class Lookahead {
 public:
  // Tests the position `s` stands at now; moving `s` on afterwards does not move the lookahead.
  explicit Lookahead(const ParseStream& s) : at_(s.fork()) {}
  Lookahead(const Lookahead&) = delete;
  Lookahead& operator=(const Lookahead&) = delete;

  // Each test records its display text and says whether the next token fits. The texts must
  // outlive the lookahead (string literals, in practice).
  bool peek_keyword(Symbol kw, std::string_view display);
  // A non-reserved identifier.
  bool peek_ident(std::string_view display = "identifier");
  bool peek_str_lit(std::string_view display = "string literal");
  bool peek_int_lit(std::string_view display = "integer literal");
  // The display text is the character between backticks unless one is given.
  bool peek_punct(char c, std::string_view display = {});
  bool peek_group(Delimiter d, std::string_view display);
  // Records an alternative that the caller tested itself.
  bool peek(bool fits, std::string_view display);

  // Rule 2 of the diagnostics: "expected A", "expected A or B", "expected one of: ...".
  Error error() const;

 private:
  static constexpr size_t kInline = 16;

  void record(std::string_view display);

  ParseStream at_;
  std::string_view inline_[kInline];
  size_t count_ = 0;
  std::vector<std::string_view> overflow_;  // alternatives beyond the inline ones
};

// The display text of a punctuation character, e.g. "`,`".
std::string_view punct_display(char c);

// Runs `parser` on the whole input `tokens` (scope: the call site). After it succeeds, reports
// the first token left unread inside a group it entered ("unexpected token, expected `)`", `}` or
// `]`), else the first token left at the top level ("unexpected token").
template <class F>
auto parse_whole(TokenSlice tokens, F&& parser) -> decltype(parser(std::declval<ParseStream&>())) {
  ParseState state;
  ParseStream s(tokens, Span::call_site(), &state);
  auto result = parser(s);
  if (!result.ok()) return result;
  if (auto e = state.leftover_error()) return *std::move(e);
  if (const Token* t = s.peek()) return Error(t->span, std::string(msg::unexpected_token));
  return result;
}

}  // namespace quillow
