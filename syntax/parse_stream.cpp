/*
 * Walks a flat run of token records with one position, testing the next token and consuming it on
 * a match. Apart from the test for a none-delimited group, the token tests start from peek(), and
 * the parse methods test first because take() dereferences what peek() returns. parse_group hands
 * out a stream that shares the parse state, and that stream's destructor records unread tokens
 * there for parse_whole to report. Lookahead tests a fork and gathers display texts for one
 * combined error.
 */
#include "syntax/parse_stream.h"

#include <array>

#include "syntax/check.h"
#include "syntax/literal.h"

namespace quillow {
namespace {

// A string literal's text ends with its closing quote or, for a raw string, a `#`; anything else
// there is a suffix.
bool is_unsuffixed_string(const Token& t) {
  if (!t.is_literal()) return false;
  if (t.lit_kind() != LitKind::Str && t.lit_kind() != LitKind::StrRaw) return false;
  std::string_view text = t.symbol().text();
  return !text.empty() && (text.back() == '"' || text.back() == '#');
}

bool is_int_literal(const Token* t) {
  return t != nullptr && t->is_literal() && t->lit_kind() == LitKind::Integer;
}

}  // namespace

std::optional<Error> ParseState::leftover_error() const {
  if (leftover_ == nullptr) return std::nullopt;
  std::string_view text = msg::unexpected_token;
  switch (leftover_delimiter_) {
    case Delimiter::Parenthesis:
      text = msg::unexpected_token_expected_paren;
      break;
    case Delimiter::Brace:
      text = msg::unexpected_token_expected_brace;
      break;
    case Delimiter::Bracket:
      text = msg::unexpected_token_expected_bracket;
      break;
    case Delimiter::None:
      break;
  }
  return Error(leftover_->span, std::string(text));
}

std::optional<uint64_t> IntLit::value() const {
  return integer_value(literal);
}

ParseStream::~ParseStream() {
  // Only a stream over an entered group reports what it left; the top level is checked by
  // `parse_whole`, and forks and moved-from streams have no state.
  if (state_ != nullptr && group_ != nullptr) {
    // Uses peek() rather than pos_, so that trailing empty none-delimited groups do not count as
    // unread.
    if (const Token* t = peek()) state_->record_leftover(t, group_->delimiter());
  }
}

ParseStream::ParseStream(ParseStream&& other) noexcept
    : pos_(other.pos_),
      end_(other.end_),
      scope_(other.scope_),
      state_(other.state_),
      group_(other.group_) {
  // Otherwise the moved-from stream's destructor would report a token at its old position, even
  // one the new stream goes on to consume.
  other.state_ = nullptr;
}

ParseStream ParseStream::fork() const {
  // The null state also reaches groups entered through the fork, because parse_group passes state_
  // on, so an abandoned attempt records no leftover.
  ParseStream f(remaining(), scope_, nullptr);
  f.group_ = group_;
  return f;
}

void ParseStream::advance_to(const Token* at) {
  QUILLOW_CHECK(at >= pos_ && at <= end_);
  pos_ = at;
}

const Token* ParseStream::look_through(const Token* at) const {
  // Stepping over a none-delimited group's record enters it; its content is followed directly by
  // its next sibling, so no exit step is needed.
  while (at < end_ && at->is_group(Delimiter::None)) ++at;
  return at < end_ ? at : nullptr;
}

const Token* ParseStream::peek_nth(size_t n) const {
  const Token* t = peek();
  // extent() steps over a group as one tree: in a (b c) d, peek_nth(2) is d.
  for (size_t i = 0; i < n && t != nullptr; ++i) t = look_through(t + t->extent());
  return t;
}

bool ParseStream::peek_ident(Symbol s) const {
  const Token* t = peek();
  return t != nullptr && t->is_ident(s);
}

bool ParseStream::peek_ident() const {
  const Token* t = peek();
  return t != nullptr && t->is_ident() && (t->is_raw() || !is_reserved(t->symbol()));
}

bool ParseStream::peek_any_ident() const {
  const Token* t = peek();
  return t != nullptr && t->is_ident();
}

bool ParseStream::peek_punct(char c) const {
  const Token* t = peek();
  return t != nullptr && t->is_punct(c);
}

bool ParseStream::peek_op(std::string_view op) const {
  const Token* t = peek();
  if (t == nullptr || op.empty()) return false;
  // Only the first character is found through none-delimited groups; the others must be the
  // records right after it. The last one's spacing is not examined, so "=" also matches the start
  // of "==", and a caller choosing between them has to test the longer one first.
  for (size_t i = 0; i < op.size(); ++i) {
    const Token* p = t + i;
    if (p >= end_ || !p->is_punct(op[i])) return false;
    if (i + 1 < op.size() && p->spacing() != Spacing::Joint) return false;
  }
  return true;
}

bool ParseStream::peek_str_lit() const {
  const Token* t = peek();
  return t != nullptr && is_unsuffixed_string(*t);
}

bool ParseStream::peek_int_lit() const {
  const Token* t = peek();
  if (is_int_literal(t)) return true;
  // A punctuation token is one record, so t + 1 is what follows the minus. Looking through from
  // there accepts -$n when $n arrives as a none-delimited group.
  return t != nullptr && t->is_punct('-') && is_int_literal(look_through(t + 1));
}

bool ParseStream::peek_group(Delimiter d) const {
  // peek() enters none-delimited groups and so never returns one; the stored tree at pos_ is
  // tested instead.
  if (d == Delimiter::None) return pos_ < end_ && pos_->is_group(Delimiter::None);
  const Token* t = peek();
  return t != nullptr && t->is_group(d);
}

Result<Token> ParseStream::parse_ident() {
  if (!peek_ident()) return expected_identifier(cursor());
  return *take();
}

Result<Token> ParseStream::parse_any_ident() {
  if (!peek_any_ident()) return error_at_cursor(cursor(), msg::expected_ident);
  return *take();
}

Result<Span> ParseStream::parse_keyword(Symbol kw) {
  if (!peek_ident(kw)) return expected_keyword(cursor(), kw.text());
  return take()->span;
}

Result<Span> ParseStream::parse_punct(char c) {
  if (!peek_punct(c)) return expected_punct(cursor(), std::string_view(&c, 1));
  return take()->span;
}

Result<Span> ParseStream::parse_op(std::string_view op) {
  if (!peek_op(op)) return expected_punct(cursor(), op);
  const Token* first = peek();
  pos_ = first + op.size();  // the characters are adjacent records without content
  return first->span;
}

Result<Token> ParseStream::parse_str_lit() {
  if (!peek_str_lit()) return error_at_cursor(cursor(), msg::expected_string_literal);
  return *take();
}

Result<IntLit> ParseStream::parse_int_lit() {
  if (!peek_int_lit()) return error_at_cursor(cursor(), msg::expected_integer_literal);
  IntLit lit;
  // peek_int_lit has checked both tokens, so neither take() can meet the end of the scope.
  if (peek()->is_punct('-')) lit.minus = *take();
  lit.literal = *take();
  return lit;
}

Result<ParseStream> ParseStream::parse_group(Delimiter d) {
  if (!peek_group(d)) return expected_group(cursor(), d);
  const Token* g = d == Delimiter::None ? pos_ : peek();
  // Moves past the whole group at once, so this stream continues after it however much of the
  // content gets read.
  pos_ = g + g->extent();
  ParseStream inner(TokenSlice::content(g), g->close, state_);
  inner.group_ = g;
  return inner;
}

const Token* ParseStream::advance() {
  if (peek() == nullptr) return nullptr;
  return take();
}

std::string_view punct_display(char c) {
  // Static storage keeps the returned views valid after the call, which Lookahead needs because it
  // stores only views.
  static const auto table = [] {
    std::array<std::array<char, 3>, 128> t{};
    for (size_t i = 0; i < t.size(); ++i) t[i] = {'`', static_cast<char>(i), '`'};
    return t;
  }();
  auto u = static_cast<unsigned char>(c);
  if (u >= table.size()) return "`?`";
  return std::string_view(table[u].data(), 3);
}

void Lookahead::record(std::string_view display) {
  if (count_ < kInline) {
    inline_[count_++] = display;
  } else {
    overflow_.push_back(display);
  }
}

bool Lookahead::peek_keyword(Symbol kw, std::string_view display) {
  record(display);
  return at_.peek_ident(kw);
}

bool Lookahead::peek_ident(std::string_view display) {
  record(display);
  return at_.peek_ident();
}

bool Lookahead::peek_str_lit(std::string_view display) {
  record(display);
  return at_.peek_str_lit();
}

bool Lookahead::peek_int_lit(std::string_view display) {
  record(display);
  return at_.peek_int_lit();
}

bool Lookahead::peek_punct(char c, std::string_view display) {
  record(display.empty() ? punct_display(c) : display);
  return at_.peek_punct(c);
}

bool Lookahead::peek_group(Delimiter d, std::string_view display) {
  record(display);
  return at_.peek_group(d);
}

bool Lookahead::peek(bool fits, std::string_view display) {
  record(display);
  return fits;
}

Error Lookahead::error() const {
  if (overflow_.empty()) {
    return lookahead_error(at_.cursor(), std::span<const std::string_view>(inline_, count_));
  }
  // Inline texts go first to keep the order of the tests: 18 alternatives give 16 from inline_,
  // then 2 from overflow_.
  std::vector<std::string_view> all(inline_, inline_ + count_);
  all.insert(all.end(), overflow_.begin(), overflow_.end());
  return lookahead_error(at_.cursor(), all);
}

}  // namespace quillow
