// Whole expansions of `#[instrument]`, compared token by token with the expected Rust text, and
// the spans that matter.
#include <gtest/gtest.h>

#include "src/lib/instrument.h"
#include "tests/support/fixture.h"

namespace quillow {
namespace {

using testing::Fixture;

struct Expansion {
  TokenStream out;
  std::string text;
};

Expansion expand(Fixture& fx, std::string_view args, std::string_view item) {
  TokenStream a = fx.lex(args);
  TokenStream i = fx.lex(item);
  TokenStream out = instrument(a, i);
  std::string text = to_string(out);
  return Expansion{std::move(out), std::move(text)};
}

// True when `out` has the same tokens (kinds, texts, spacing, delimiters) as `expected` lexed.
::testing::AssertionResult same_as(Fixture& fx, const TokenStream& out, std::string_view expected) {
  TokenStream want = fx.lex(expected);
  if (same_tokens(out, want)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "\n   got: " << to_string(out) << "\nwanted: " << to_string(want);
}

TEST(Expand, SynchronousFunction) {
  SymbolScope scope;
  Fixture fx;
  Expansion e = expand(fx, "", "fn f(x: u8) -> u8 { x }");
  EXPECT_TRUE(
      same_as(fx, e.out,
              "fn f(x: u8) -> u8 { { let "
              "__quillow_attr_span; let __quillow_attr_guard; "
              "#[allow(clippy::used_underscore_binding)] if "
              "::quillow::level_enabled!(::quillow::Level::INFO) || "
              "::quillow::if_log_enabled!(::quillow::Level::INFO, { true } else { false }) { "
              "__quillow_attr_span = ::quillow::span!(target: ::core::module_path!(), "
              "::quillow::Level::INFO, "
              "\"f\", x = x,); __quillow_attr_guard = __quillow_attr_span.enter(); } "
              "{ if false { return ::quillow::__private::fake_return::<_>(); } "
              "#[cfg(all())] { x } } } }"));
}

TEST(Expand, AsyncFunction) {
  SymbolScope scope;
  Fixture fx;
  Expansion e = expand(fx, "", "async fn g() {}");
  EXPECT_TRUE(
      same_as(fx, e.out,
              "async fn g() { #[allow(clippy::used_underscore_binding)] let __quillow_attr_span = "
              "::quillow::span!(target: "
              "::core::module_path!(), "
              "::quillow::Level::INFO, \"g\",); let __quillow_instrument_future = async move { "
              "if false { return ::quillow::__private::fake_return::<()>(); } #[cfg(all())] {} }; "
              "::quillow::Instrument::instrument(__quillow_instrument_future, "
              "__quillow_attr_span).await }"));
}

}  // namespace
}  // namespace quillow

namespace quillow {
namespace {

// The never type cannot be the declared type of the fake binding on stable Rust: it is left to
// inference, at the span of `!`.
TEST(Expand, NeverReturningFunctionsLeaveTheFakeReturnTypeToInference) {
  SymbolScope scope;
  Fixture fx;
  Expansion e = expand(fx, "", "fn stop() -> ! { loop {} }");
  EXPECT_NE(e.text.find("# [allow (clippy :: diverging_sub_expression)] if false"),
            std::string::npos)
      << e.text;
  EXPECT_NE(e.text.find("return :: quillow :: __private :: fake_return ::< _ > ()"),
            std::string::npos)
      << e.text;
  EXPECT_EQ(e.text.find("::< ! >"), std::string::npos) << e.text;
}

// `level = $level` with a `$level:path` capture: the path arrives in an invisible group and is
// emitted as that group.
TEST(Expand, ALevelPathCapturedByAMacroIsKeptWhole) {
  SymbolScope scope;
  Fixture fx;
  TokenStream path = fx.lex("quillow::Level::WARN");
  TokenStream args = fx.lex("level =");
  args.group(Delimiter::None, path, Span::call_site());
  TokenStream out = instrument(args, fx.lex("fn f() {}"));
  std::string text = to_string(out);
  EXPECT_EQ(text.find("compile_error"), std::string::npos) << text;
  EXPECT_NE(text.find("level_enabled ! (quillow :: Level :: WARN)"), std::string::npos) << text;
}

}  // namespace
}  // namespace quillow

namespace quillow {
namespace {

// `$vis:vis` and `#[$meta:meta]` captures arrive as invisible groups; the function still parses
// strictly and comes back with them.
TEST(Expand, CapturedVisibilitiesAndAttributesAreRead) {
  SymbolScope scope;
  Fixture fx;
  for (const char* vis : {"pub", "pub(crate)", ""}) {
    TokenStream item;
    item.punct('#', Spacing::Alone, Span::call_site());
    TokenStream meta;
    meta.group(Delimiter::None, fx.lex("inline"), Span::call_site());
    item.group(Delimiter::Bracket, meta, Span::call_site());
    item.group(Delimiter::None, fx.lex(vis), Span::call_site());
    item.append(fx.lex("fn f() {}"));
    TokenStream out = instrument(TokenSlice(), item);
    std::string text = to_string(out);
    EXPECT_EQ(text.find("compile_error"), std::string::npos) << text;
    // An empty invisible group prints as nothing between two spaces.
    for (size_t at; (at = text.find("  ")) != std::string::npos;) text.erase(at, 1);
    std::string written = to_string(fx.lex(vis));
    EXPECT_TRUE(text.starts_with("# [inline] " + written + (written.empty() ? "" : " ") + "fn f"))
        << text;
  }
}

// `ret` on a synchronous function that never returns has no value to record: the body runs
// inline, as without `ret`. An async one keeps its return event.
TEST(Expand, ReturnEventOfAFunctionThatNeverReturns) {
  SymbolScope scope;
  Fixture fx;
  for (const char* item : {"fn f() -> ! { loop {} }", "fn f() -> (!) { loop {} }"}) {
    Expansion e = expand(fx, "ret", item);
    EXPECT_EQ(e.text.find("return ="), std::string::npos) << e.text;
    EXPECT_EQ(e.text.find("call_once"), std::string::npos) << e.text;
  }
  const char* kEvent = "return = :: quillow :: field :: debug (& x)";
  EXPECT_NE(expand(fx, "ret", "fn f() -> u8 { 1 }").text.find(kEvent), std::string::npos);
  EXPECT_NE(expand(fx, "ret", "async fn f() -> ! { loop {} }").text.find(kEvent),
            std::string::npos);
}

// The written statements stay inside braces with the written span, of which the compiler takes
// the edition of the block's rules (the drop order of its tail's temporaries).
TEST(Expand, TheWrittenBlockKeepsTheSpanOfItsBraces) {
  SymbolScope scope;
  Fixture fx;
  for (const char* item : {"fn f() -> u8 { let c = 1; c }", "async fn f() -> u8 { let c = 1; c }",
                           "fn f() -> Result<u8, u8> { let c = 1; Ok(c) }"}) {
    for (const char* args : {"", "ret, err"}) {
      Expansion e = expand(fx, args, item);
      int written = 0;
      for (const Token& t : e.out.records_vector()) {
        if (!t.is_group(Delimiter::Brace) || t.span == Span::call_site()) continue;
        std::string text = fx.text(t.span);
        if (text.rfind("{ let c = 1;", 0) == 0) ++written;
      }
      EXPECT_EQ(written, 2) << item << " / " << args << ": " << e.text;
    }
  }
}

// The fake return and the block around the written body carry no lint attribute (apart from
// clippy's for `!`): a crate that forbids a lint refuses any `allow` of it, `#![forbid(unused)]`
// included.
TEST(Expand, NoLintAttributeAroundTheWrittenBody) {
  SymbolScope scope;
  Fixture fx;
  for (const char* item : {"fn f(x: u8) -> u8 { x }", "async fn f() -> impl Sized { 1 }",
                           "fn f() -> Option<impl Sized> { None }"}) {
    Expansion e = expand(fx, "", item);
    for (const char* lint : {"unknown_lints", "unreachable_code", "unused", "empty_loop"})
      EXPECT_EQ(e.text.find(lint), std::string::npos) << lint << " in " << e.text;
  }
}

}  // namespace
}  // namespace quillow
