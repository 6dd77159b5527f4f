// What the argument records write into generated code: tokens, spacing and spans.
#include <gtest/gtest.h>

#include "src/attr/instrument_args.h"
#include "tests/support/fixture.h"

namespace quillow {
namespace {

using testing::Fixture;

// One line per token: its text, `+` when joined to the next, and the source text of its span
// (`@` for the call site).
std::string describe(const Fixture& fx, TokenSlice tokens) {
  std::string out;
  for (const Token* t = tokens.data(); t != tokens.data_end(); ++t) {
    if (t->is_group()) {
      out += "group";
    } else {
      out += to_string(TokenSlice::tree(t));
      if (t->is_punct() && t->spacing() == Spacing::Joint) out += "+";
    }
    out += t->span == Span::call_site() ? " @" : " " + fx.text(t->span);
    out += "\n";
  }
  return out;
}

InstrumentArgs parse(Fixture& fx, std::string_view text) {
  TokenStream tokens = fx.lex(text);
  Result<InstrumentArgs> r = parse_instrument_args(tokens);
  EXPECT_TRUE(r.ok()) << text;
  return r.ok() ? std::move(r).value() : InstrumentArgs{};
}

TEST(LevelTokens, NamedLevelsArePathsAtTheCallSite) {
  SymbolScope scope;
  Fixture fx;
  TokenStream out;
  parse(fx, R"(level = "warn")").level().to_tokens(out);
  EXPECT_EQ(describe(fx, out), ":+ @\n: @\nquillow @\n:+ @\n: @\nLevel @\n:+ @\n: @\nWARN @\n");
}

TEST(LevelTokens, PathsKeepTheirOwnTokensAndSpans) {
  SymbolScope scope;
  Fixture fx;
  TokenStream out;
  parse(fx, "level = Level::DEBUG").level().to_tokens(out);
  EXPECT_EQ(describe(fx, out), "Level Level\n:+ :\n: :\nDEBUG DEBUG\n");
}

TEST(FieldTokens, EachFormWritesItsPunctuationAtTheCallSite) {
  SymbolScope scope;
  Fixture fx;
  InstrumentArgs args = parse(fx, "fields(a, ?b, c.d = %x,)");
  TokenStream out;
  args.fields->to_tokens(out);
  EXPECT_EQ(describe(fx, out),
            "a a\n= @\n:+ @\n: @\nquillow @\n:+ @\n: @\nfield @\n:+ @\n: @\nEmpty @\n"
            ", ,\n"
            "? @\nb b\n"
            ", ,\n"
            "c c\n. .\nd d\n= @\n% @\nx x\n"
            ", ,\n");
}

TEST(FieldTokens, NoCommaIsAddedAfterTheLastField) {
  SymbolScope scope;
  Fixture fx;
  InstrumentArgs args = parse(fx, "fields(a = 1, b = 2)");
  TokenStream out;
  args.fields->to_tokens(out);
  EXPECT_EQ(to_string(out), "a = 1 , b = 2");
}

TEST(TargetTokens, AWrittenTargetIsItsOneToken) {
  SymbolScope scope;
  Fixture fx;
  InstrumentArgs args = parse(fx, R"(target = "my::target")");
  EXPECT_EQ(describe(fx, args.target()), R"("my::target" "my::target")"
                                         "\n");
}

}  // namespace
}  // namespace quillow
