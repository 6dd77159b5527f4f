/*
 * Reads the value of a `level` argument and prints a `Level` back as tokens for the generated
 * code. Strings and integers are resolved here to one of five named kinds, while a path is kept as
 * its tokens, so whether it names a real level is not decided here.
 */
#include "src/attr/level.h"

#include "src/attr/attr_messages.h"
#include "src/attr/attr_symbols.h"
#include "src/attr/kw.h"
#include "src/attr/syntax_glue.h"
#include "syntax/literal.h"

namespace quillow {
namespace {

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Runs parallel to `kNames`, so both must keep the same order; an integer `n` picks entry `n - 1`,
// which makes `level = 2` Debug.
constexpr Level::Kind kNamed[] = {Level::Kind::Trace, Level::Kind::Debug, Level::Kind::Info,
                                  Level::Kind::Warn, Level::Kind::Error};
constexpr std::string_view kNames[] = {"trace", "debug", "info", "warn", "error"};

}  // namespace

void Level::to_tokens(TokenStream& out) const {
  // Indexed by the numeric value of `kind_`, so it must follow the order of `Kind`; `Path` has no
  // entry and has to return first.
  static constexpr Symbol kConst[] = {sym::TRACE, sym::DEBUG, sym::INFO, sym::WARN, sym::ERROR};
  if (kind_ == Kind::Path) {
    out.append(path_);
    return;
  }
  Span cs = Span::call_site();
  out.op("::", cs).ident(sym::quillow, cs).op("::", cs).ident(sym::Level, cs).op("::", cs);
  out.ident(kConst[static_cast<int>(kind_)], cs);
}

Result<Level> parse_level(ParseStream& s) {
  QUILLOW_TRY(kw::level::parse(s));
  QUILLOW_TRY(s.parse_punct('='));
  Lookahead la(s);
  if (la.peek_str_lit()) {
    Token lit = *s.parse_str_lit();
    std::optional<std::string> value = string_value(lit);
    for (size_t i = 0; value && i < std::size(kNames); ++i)
      if (equals_ignoring_ascii_case(*value, kNames[i])) return Level::named(kNamed[i]);
    // Placed after the literal: at the token that follows it, or at the end of the list.
    return error_at_cursor(s.cursor(), msg::unknown_level);
  }
  if (la.peek_int_lit()) {
    IntLit lit = *s.parse_int_lit();
    std::optional<uint64_t> value = lit.value();
    // The lower bound also guards the index: 0 minus 1 would wrap in unsigned arithmetic.
    if (!lit.negative() && value && *value >= 1 && *value <= 5)
      return Level::named(kNamed[*value - 1]);
    return error_at_cursor(s.cursor(), msg::unknown_level);
  }
  if (la.peek_ident()) {
    Result<TokenStream> path = parse_path_tokens(s);
    if (!path) return std::move(path).error();
    return Level::path(std::move(path).value());
  }
  return la.error();
}

}  // namespace quillow
