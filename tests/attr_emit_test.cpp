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
  // A path separator shows how the format reads: `::` from generated code becomes the two lines
  // `:+ @` and `: @`, the first colon joined to the second and the second standing alone.
  std::string out;
  for (const Token* t = tokens.data(); t != tokens.data_end(); ++t) {
    if (t->is_group()) {
      out += "group";
    } else {
      out += to_string(TokenSlice::tree(t));
      if (t->is_punct() && t->spacing() == Spacing::Joint) out += "+";
    }
    // The call site is tested first and written as `@`, so only other spans are looked up in the
    // fixture's source text.
    out += t->span == Span::call_site() ? " @" : " " + fx.text(t->span);
    out += "\n";
  }
  return out;
}

// The token stream ends with this function, so the tests use the record after its input is gone.
// The fixture is passed in because the spans are later turned back into text through it. A failed
// parse marks the test as failed and yields a default record.
InstrumentArgs parse(Fixture& fx, std::string_view text) {
  TokenStream tokens = fx.lex(text);
  Result<InstrumentArgs> r = parse_instrument_args(tokens);
  EXPECT_TRUE(r.ok()) << text;
  return r.ok() ? std::move(r).value() : InstrumentArgs{};
}

// The level expands to `::quillow::Level::WARN`, and no token of it points back at the string
// `"warn"`.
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

// The `=` and the `?` or `%` sigils get the call-site span even where the source spells them, as
// in `c.d = %x`. Names, dots, commas and values keep their own spans. The bare `a` gains `=
// ::quillow::field::Empty`, and the trailing comma survives.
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

// Without warnings the stream is empty, with not even the outer braces that enclose the blocks
// otherwise.
TEST(Warnings, NoneGiveNothing) {
  SymbolScope scope;
  Fixture fx;
  EXPECT_EQ(parse(fx, "skip_all").warnings().records(), 0u);
}

// The comma between `foo` and `bar` is accepted input, so two blocks are expected, not three.
TEST(Warnings, OneDeprecationBlockPerUnrecognizedTreeAtItsSpan) {
  SymbolScope scope;
  Fixture fx;
  TokenStream w = parse(fx, "foo, bar").warnings();
  const std::string kBlock =
      "# [warn (deprecated)] {# [deprecated (since = \"not actually deprecated\" , note = "
      "\"found unrecognized input, expected one of: `name`, string literal, `target`, "
      "`parent`, `follows_from`, `level`, `skip`, `skip_all`, `fields`, `err`, `ret`, `,`\")] "
      "const QUILLOW_INSTRUMENT_WARNING : () = () ; let _ = QUILLOW_INSTRUMENT_WARNING ;}";
  EXPECT_EQ(to_string(w), "{" + kBlock + " " + kBlock + "}");
  // Every token of the first block is at `foo`, every token of the second at `bar`.
  TokenSlice content = TokenSlice::content(w.records_vector().data());
  // Both blocks have the same tokens and so the same number of records, which makes the midpoint
  // the start of the second block.
  size_t half = content.records() / 2;
  // The opening and closing spans are checked besides the token's own, so that a group's
  // delimiters also point at the unrecognized word.
  for (size_t i = 0; i < content.records(); ++i) {
    const Token& t = content.data()[i];
    std::string expected = i < half ? "foo" : "bar";
    EXPECT_EQ(fx.text(t.span), expected) << i;
    EXPECT_EQ(fx.text(t.open), expected) << i;
    EXPECT_EQ(fx.text(t.close), expected) << i;
  }
}

}  // namespace
}  // namespace quillow
