// The keywords of the argument language: exact text, never consumed by a peek.
#include <gtest/gtest.h>

#include "src/attr/kw.h"
#include "tests/support/fixture.h"

namespace quillow {
namespace {

using testing::at;
using testing::call_site;
using testing::Fixture;

TEST(Keywords, PeekMatchesTheExactTextAndConsumesNothing) {
  SymbolScope scope;
  Fixture fx;
  TokenStream tokens = fx.lex(R"(level = "debug")");
  ParseStream s(tokens);
  EXPECT_TRUE(kw::level::peek(s));
  // The cursor must still be on `level` after the keyword peek; had the peek advanced, this would
  // read `=` and the parse below would fail.
  EXPECT_EQ(fx.text(s.peek()->span), "level");
  Result<kw::level> parsed = kw::level::parse(s);
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(fx.text(parsed->span), "level");
  EXPECT_TRUE(s.peek_punct('='));

  struct Row {
    const char* text;
    bool skip, name;
  };
  // Near misses match neither keyword: `skip_all` only begins with `skip`, `Name` differs in case,
  // and `r#name` is a raw identifier. The last two rows show that matching one keyword does not
  // match the other.
  for (const Row& r :
       {Row{"skip_all", false, false}, Row{"Name", false, false}, Row{"r#name", false, false},
        Row{"skip", true, false}, Row{"name", false, true}}) {
    TokenStream t = fx.lex(r.text);
    ParseStream p(t);
    EXPECT_EQ(kw::skip::peek(p), r.skip) << r.text;
    EXPECT_EQ(kw::name::peek(p), r.name) << r.text;
  }
  EXPECT_EQ(kw::follows_from::display(), "`follows_from`");
}

TEST(Keywords, ParseErrorsFollowTheCursor) {
  SymbolScope scope;
  Fixture fx;
  TokenStream comma = fx.lex(",");
  ParseStream s(comma);
  // A wrong token is there to point at, so the error takes the comma's span.
  EXPECT_TRUE(fx.error_is(kw::err::parse(s), "expected `err`", at(",")));
  TokenStream none = fx.lex("");
  ParseStream e(none);
  // With no token left there is no span to borrow, so the error falls back to the call site and
  // its text says that the input ended.
  EXPECT_TRUE(
      fx.error_is(kw::err::parse(e), "unexpected end of input, expected `err`", call_site()));
}

}  // namespace
}  // namespace quillow
