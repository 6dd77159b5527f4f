// The parse stream: token tests, scopes of entered groups, forks, none-delimited groups and the
// leftover checks of the whole-input parse.

#include "syntax/parse_stream.h"

#include <gtest/gtest.h>

#include "syntax/literal.h"
#include "tests/support/fixture.h"

namespace quillow {
namespace {

using testing::at;
using testing::call_site;
using testing::Fixture;

// Each peek is asked of the same position and must leave it unchanged, because five of them run
// before the single `advance`. An operator or a negative number may span two trees, yet `advance`
// still steps over one, so the second `:` of `::` and the `1` of `-1` have rows of their own.
TEST(ParseStream, TokenTestsLookAtTheNextTreeOnly) {
  Fixture f;
  TokenStream ts = f.lex("r#type type x :: y : : z => -1 -x \"s\" r\"raw\" \"suf\"x (a) 7");
  ParseStream s(ts);
  struct Step {
    bool ident, any_ident, colons, str, int_lit;
  };
  // One row per tree as the stream reaches it; `advance` steps over each.
  const Step steps[] = {
      {true, true, false, false, false},    // r#type: raw identifiers are never reserved
      {false, true, false, false, false},   // type
      {true, true, false, false, false},    // x
      {false, false, true, false, false},   // :: joint
      {false, false, false, false, false},  // : (joint to nothing)
      {true, true, false, false, false},    // y
      {false, false, false, false, false},  // : alone, so `: :` is no `::`
      {false, false, false, false, false},  // :
      {true, true, false, false, false},    // z
      {false, false, false, false, false},  // =
      {false, false, false, false, false},  // >
      {false, false, false, false, true},   // - 1 is a negative integer literal
      {false, false, false, false, true},   // 1
      {false, false, false, false, false},  // - x is not
      {true, true, false, false, false},    // x
      {false, false, false, true, false},   // "s"
      {false, false, false, true, false},   // r"raw"
      {false, false, false, false, false},  // "suf"x: a suffixed string is no string literal
      {false, false, false, false, false},  // (a)
      {false, false, false, false, true},   // 7
  };
  // The rows and the trees must match one to one: the assertion in the loop catches a row too
  // many, and the emptiness check after it catches a tree that has no row.
  for (const Step& st : steps) {
    ASSERT_FALSE(s.is_empty());
    std::string where = f.text(s.peek()->span);
    EXPECT_EQ(s.peek_ident(), st.ident) << where;
    EXPECT_EQ(s.peek_any_ident(), st.any_ident) << where;
    EXPECT_EQ(s.peek_op("::"), st.colons) << where;
    EXPECT_EQ(s.peek_str_lit(), st.str) << where;
    EXPECT_EQ(s.peek_int_lit(), st.int_lit) << where;
    s.advance();
  }
  EXPECT_TRUE(s.is_empty());
  // Advancing at the end is allowed and returns null without moving; the counting and draining
  // loops further down use that as their stop condition.
  EXPECT_EQ(s.advance(), nullptr);
}

TEST(ParseStream, KeywordsMatchWholeUnrawIdentifiers) {
  Fixture f;
  TokenStream ts = f.lex("type r#type types");
  ParseStream s(ts);
  EXPECT_TRUE(s.peek_ident(sym::kw_type));
  // This success consumes `type`, so the next call meets `r#type`. That call fails and consumes
  // nothing, which is why an explicit `advance` is needed to reach `types`.
  EXPECT_TRUE(s.parse_keyword(sym::kw_type).ok());
  EXPECT_TRUE(f.error_is(s.parse_keyword(sym::kw_type), "expected `type`", at("r#type")));
  s.advance();
  EXPECT_TRUE(f.error_is(s.parse_keyword(sym::kw_type), "expected `type`", at("types")));
}

TEST(ParseStream, ParsesConsumeOnlyOnSuccess) {
  Fixture f;
  TokenStream ts = f.lex("a :: b = \"v\" - 3 0x10");
  ParseStream s(ts);
  Result<Token> a = s.parse_ident();
  ASSERT_TRUE(a.ok());
  EXPECT_EQ(f.text(a->span), "a");
  // The failed attempt must leave both colons unread, or the `parse_op` that follows would not
  // find a complete `::`.
  EXPECT_TRUE(f.error_is(s.parse_punct('='), "expected `=`", at(":")));
  Result<Span> colons = s.parse_op("::");
  ASSERT_TRUE(colons.ok());
  // The span returned for a two-character operator is that of its first `:`, not one that covers
  // both.
  EXPECT_TRUE(f.span_is(*colons, at(":")));
  EXPECT_TRUE(s.parse_any_ident().ok());
  EXPECT_TRUE(s.parse_punct('=').ok());
  Result<Token> str = s.parse_str_lit();
  ASSERT_TRUE(str.ok());
  EXPECT_EQ(string_value(*str), "v");
  Result<IntLit> neg = s.parse_int_lit();
  ASSERT_TRUE(neg.ok());
  // Sign and magnitude are kept apart: `- 3` gives negative() and the unsigned value 3, and the
  // span is that of the minus. The space between the two tokens does not matter.
  EXPECT_TRUE(neg->negative());
  EXPECT_EQ(neg->value(), 3u);
  EXPECT_TRUE(f.span_is(neg->span(), at("-")));
  Result<IntLit> hex = s.parse_int_lit();
  ASSERT_TRUE(hex.ok());
  EXPECT_FALSE(hex->negative());
  EXPECT_EQ(hex->value(), 16u);
  EXPECT_TRUE(s.is_empty());
}

// A group counts as one tree whatever it holds, so `[d]` is at index 2 although the tokens of `(b
// c)` lie before it. Peeking does not move the stream, and any index past the last tree, whether 4
// or 9, gives null.
TEST(ParseStream, PeekNthCountsTreesNotRecords) {
  Fixture f;
  TokenStream ts = f.lex("a (b c) [d] e");
  ParseStream s(ts);
  EXPECT_EQ(f.text(s.peek_nth(0)->span), "a");
  EXPECT_EQ(f.text(s.peek_nth(1)->span), "(b c)");
  EXPECT_EQ(f.text(s.peek_nth(2)->span), "[d]");
  EXPECT_EQ(f.text(s.peek_nth(3)->span), "e");
  EXPECT_EQ(s.peek_nth(4), nullptr);
  EXPECT_EQ(s.peek_nth(9), nullptr);
}

TEST(ParseStream, EnteredGroupIsAScopeEndingAtItsCloseDelimiter) {
  Fixture f;
  TokenStream ts = f.lex("f(a, [b]) c");
  ParseStream s(ts);
  // Both failures leave the stream where it was: first at `f`, which is no group, then, after one
  // step, at a group with another delimiter. The same group can therefore still be entered below.
  EXPECT_TRUE(f.error_is(s.parse_group(Delimiter::Parenthesis), "expected parentheses", at("f")));
  s.advance();
  EXPECT_TRUE(f.error_is(s.parse_group(Delimiter::Brace), "expected curly braces", at("(")));
  Result<ParseStream> paren = s.parse_group(Delimiter::Parenthesis);
  ASSERT_TRUE(paren.ok());
  ParseStream& in = *paren;
  // The scope span is the closing delimiter, used to place errors at the end of the input, while
  // the span of the group itself covers everything from `(` to `)`.
  EXPECT_TRUE(f.span_is(in.scope(), at(")")));
  EXPECT_TRUE(f.span_is(in.group()->span, at("(a, [b])")));
  EXPECT_TRUE(in.parse_ident().ok());
  EXPECT_TRUE(in.parse_punct(',').ok());
  Result<ParseStream> bracket = in.parse_group(Delimiter::Bracket);
  ASSERT_TRUE(bracket.ok());
  EXPECT_TRUE(bracket->parse_ident().ok());
  // The end of each scope is placed at its own closing delimiter.
  EXPECT_TRUE(
      f.error_is(bracket->parse_ident(), "unexpected end of input, expected identifier", at("]")));
  EXPECT_TRUE(
      f.error_is(in.parse_ident(), "unexpected end of input, expected identifier", at(")")));
  // The outer stream moved past the whole group.
  EXPECT_TRUE(f.span_is(s.peek()->span, at("c")));
  // With `c` passed the outer stream is at its end. No group encloses it, so there is no closing
  // delimiter to point at and the error falls back to the call site.
  s.advance();
  EXPECT_TRUE(
      f.error_is(s.parse_ident(), "unexpected end of input, expected identifier", call_site()));
}

TEST(ParseStream, ForkMovesIndependentlyUntilCommitted) {
  Fixture f;
  TokenStream ts = f.lex("a b c");
  ParseStream s(ts);
  // The fork starts at `a` and its two steps take it to `c`. The original stays at `a` until
  // `advance_to` copies the fork's position back, so a trial parse can be dropped simply by not
  // committing it.
  ParseStream fork = s.fork();
  fork.advance();
  fork.advance();
  EXPECT_TRUE(f.span_is(s.peek()->span, at("a")));
  s.advance_to(fork);
  EXPECT_TRUE(f.span_is(s.peek()->span, at("c")));
}

TEST(ParseStream, RemainingAndAdvanceToLetOtherParsersConsume) {
  Fixture f;
  TokenStream ts = f.lex("x (1 + 2) , y");
  ParseStream s(ts);
  s.advance();
  TokenSlice rest = s.remaining();
  // A parser working on the slice takes the group and hands back where it stopped.
  auto it = rest.begin();
  // The slice iterator moves by trees, so one increment from `(` lands on the comma after the
  // matching `)`, not on the `1` inside.
  ++it;
  s.advance_to(it.ptr());
  EXPECT_TRUE(s.parse_punct(',').ok());
  EXPECT_TRUE(f.span_is(s.peek()->span, at("y")));
  // The end of the remaining slice is a valid target too: a parser that took everything hands back
  // this position and the stream is then empty.
  s.advance_to(s.remaining().data_end());
  EXPECT_TRUE(s.is_empty());
}

// Rule 4: what a successful parse left unread.
TEST(ParseWhole, ReportsTheFirstLeftoverOfTheFirstUnfinishedGroup) {
  struct Case {
    const char* input;
    const char* message;
    const char* at;
    int nth;
  };
  // Each parser reads one identifier, then enters the group after it and reads one identifier.
  const Case cases[] = {
      {"a (b c)", "unexpected token, expected `)`", "c", 0},
      {"a {b c}", "unexpected token, expected `}`", "c", 0},
      {"a [b c]", "unexpected token, expected `]`", "c", 0},
      {"a [b (c)]", "unexpected token, expected `]`", "(c)", 0},
      // Leftovers inside the group win over leftovers after it.
      {"a (b c) d", "unexpected token, expected `)`", "c", 0},
      {"a (b) d", "unexpected token", "d", 0},
      {"a (b) (d)", "unexpected token", "(d)", 0},
  };
  for (const Case& c : cases) {
    Fixture f;
    TokenStream ts = f.lex(c.input);
    // The callback itself succeeds for each row, so the expected error can only come from the
    // check that `parse_whole` makes afterwards. For `a (b c) d` it reads `a` and `b`, leaving `c`
    // in the group and `d` after it, and `c` is reported.
    Status r = parse_whole(ts, [](ParseStream& s) -> Status {
      QUILLOW_TRY(s.parse_ident());
      // Brackets are the fallback without a peek: if no group follows at all, `parse_group`
      // returns an error, which the next line passes on.
      Result<ParseStream> inner =
          s.peek_group(Delimiter::Parenthesis) ? s.parse_group(Delimiter::Parenthesis)
          : s.peek_group(Delimiter::Brace)     ? s.parse_group(Delimiter::Brace)
                                               : s.parse_group(Delimiter::Bracket);
      QUILLOW_TRY(inner);
      QUILLOW_TRY(inner->parse_ident());
      return ok_status();
    });
    EXPECT_TRUE(f.error_is(r, c.message, at(c.at, c.nth))) << c.input;
  }
}

TEST(ParseWhole, OnlyTheFirstUnfinishedGroupIsReported) {
  Fixture f;
  TokenStream ts = f.lex("(a b) (c d)");
  // The inner group is finished before the outer one, so its leftover is the one remembered.
  TokenStream nested = f.lex("[(x y) z]");
  // Each `g` lives for one turn of the loop, so the first group is finished with `b` unread before
  // the second is entered. The later leftover `d` must not replace it.
  auto two_groups = [](ParseStream& s) -> Status {
    for (int i = 0; i < 2; ++i) {
      Result<ParseStream> g = s.parse_group(Delimiter::Parenthesis);
      QUILLOW_TRY(g);
      QUILLOW_TRY(g->parse_ident());
    }
    return ok_status();
  };
  EXPECT_TRUE(f.error_is(parse_whole(ts, two_groups), "unexpected token, expected `)`", at("b")));
  Status r = parse_whole(nested, [](ParseStream& s) -> Status {
    Result<ParseStream> outer = s.parse_group(Delimiter::Bracket);
    QUILLOW_TRY(outer);
    // Locals are destroyed in reverse order, so `inner` ends before `outer`. Swapping that order
    // would make `z` the first leftover instead of `y`.
    Result<ParseStream> inner = outer->parse_group(Delimiter::Parenthesis);
    QUILLOW_TRY(inner);
    QUILLOW_TRY(inner->parse_ident());
    return ok_status();
  });
  EXPECT_TRUE(f.error_is(r, "unexpected token, expected `)`", at("y")));
}

TEST(ParseWhole, ParserErrorsWinAndCompleteParsesPass) {
  Fixture f;
  TokenStream ts = f.lex("(a b) c");
  Status r = parse_whole(ts, [](ParseStream& s) -> Status {
    Result<ParseStream> g = s.parse_group(Delimiter::Parenthesis);
    QUILLOW_TRY(g);
    QUILLOW_TRY(g->parse_ident());
    // The comma is expected where `b` stands, so the parser returns its own error while `b` and
    // `c` are still unread. That error must come through unchanged, with its empty span read as
    // the call site, rather than be replaced by a leftover message.
    return g->parse_punct(',').ok() ? ok_status() : Status(Error(Span{}, "mine"));
  });
  EXPECT_TRUE(f.error_is(r, "mine", call_site()));

  // The parser may return a value as well as a plain status. Stepping over `(a b)` without
  // entering it counts as reading all of it, so the count is 2 and neither `a` nor `b` is a
  // leftover.
  Result<int> all = parse_whole(ts, [](ParseStream& s) -> Result<int> {
    int n = 0;
    while (s.advance() != nullptr) ++n;
    return n;
  });
  ASSERT_TRUE(all.ok());
  EXPECT_EQ(*all, 2);
  EXPECT_TRUE(parse_whole(TokenSlice(), [](ParseStream& s) -> Status {
                return s.is_empty() ? ok_status() : Status(Error(Span{}, "not empty"));
              }).ok());
}

TEST(ParseWhole, ForksDoNotReportLeftovers) {
  Fixture f;
  TokenStream ts = f.lex("(a b)");
  Status r = parse_whole(ts, [](ParseStream& s) -> Status {
    {
      // The block ends the fork and the group entered through it before the real parse starts.
      // That group is left with `b` unread, which would fail the whole parse if forks reported
      // leftovers like the main stream does.
      ParseStream fork = s.fork();
      Result<ParseStream> g = fork.parse_group(Delimiter::Parenthesis);
      QUILLOW_TRY(g);
      QUILLOW_TRY(g->parse_ident());
    }
    Result<ParseStream> g = s.parse_group(Delimiter::Parenthesis);
    QUILLOW_TRY(g);
    // Draining the group on the main stream leaves nothing unread there, so only the fork could
    // cause an error.
    while (g->advance() != nullptr) {
    }
    return ok_status();
  });
  EXPECT_TRUE(r.ok());
}

// None-delimited groups, built the way a `macro_rules!` capture arrives.
class NoneGroups : public ::testing::Test {
 protected:
  // `level = ⟦"debug"⟧ , skip ( ⟦⟦self⟧⟧ , ⟦⟧ ) ⟦- 2⟧`, each token with its own span.
  void SetUp() override {
    // The spans below are half-open offsets into this text, so the two must be changed together: 8
    // to 15 is `"debug"` with its quotes, and 25 to 29 is `self`. Tests turn an error's span back
    // into text through the same map.
    uint32_t file = map_.add_file("m", "level = \"debug\" , skip ( self , ) - 2");
    auto span = [&](uint32_t lo, uint32_t hi) { return map_.add(file, lo, hi); };
    ts_.ident(intern("level"), span(0, 5)).punct('=', Spacing::Alone, span(6, 7));
    // `open_group` returns a handle that `close_group` takes once the contents have been pushed.
    // Nested groups are closed innermost first, as with `n2` before `n1` below.
    size_t g = ts_.open_group(Delimiter::None, span(8, 15));
    ts_.push(make_string_literal("debug", span(8, 15)));
    ts_.close_group(g);
    ts_.punct(',', Spacing::Alone, span(16, 17)).ident(intern("skip"), span(18, 22));
    size_t p = ts_.open_group(Delimiter::Parenthesis, span(23, 33), span(23, 24), span(32, 33));
    size_t n1 = ts_.open_group(Delimiter::None, span(25, 29));
    size_t n2 = ts_.open_group(Delimiter::None, span(25, 29));
    ts_.ident(sym::kw_self, span(25, 29));
    ts_.close_group(n2);
    ts_.close_group(n1);
    ts_.punct(',', Spacing::Alone, span(30, 31));
    // A capture that matched nothing: a group with no contents and a zero-length span, placed
    // after the comma to check that it does not count as input.
    size_t empty = ts_.open_group(Delimiter::None, span(31, 31));
    ts_.close_group(empty);
    ts_.close_group(p);
    // The sign and the digit share one group, so the integer tests have to look inside it and
    // still combine the two tokens.
    size_t neg = ts_.open_group(Delimiter::None, span(34, 37));
    ts_.punct('-', Spacing::Alone, span(34, 35));
    ts_.literal(LitKind::Integer, intern("2"), span(36, 37));
    ts_.close_group(neg);
  }

  SourceMap map_;
  TokenStream ts_;
};

TEST_F(NoneGroups, TokenTestsLookThroughThem) {
  ParseStream s(ts_);
  EXPECT_TRUE(s.parse_keyword(intern("level")).ok());
  EXPECT_TRUE(s.parse_punct('=').ok());
  // `peek_tree` shows the none-delimited group itself, while the token tests and parses see the
  // token inside it. Code that needs to know about the grouping has to ask this way.
  EXPECT_TRUE(s.peek_tree()->is_group(Delimiter::None));
  EXPECT_TRUE(s.peek_group(Delimiter::None));
  Result<Token> lit = s.parse_str_lit();
  ASSERT_TRUE(lit.ok());
  EXPECT_EQ(string_value(*lit), "debug");
  // Consuming the captured literal left the group behind; the comma follows directly.
  EXPECT_TRUE(s.parse_punct(',').ok());
  EXPECT_TRUE(s.parse_keyword(intern("skip")).ok());
  Result<ParseStream> list = s.parse_group(Delimiter::Parenthesis);
  ASSERT_TRUE(list.ok());
  // `self` sits two groups deep, so looking through a single layer would not be enough.
  EXPECT_TRUE(list->peek_ident(sym::kw_self));
  EXPECT_TRUE(list->parse_any_ident().ok());
  EXPECT_TRUE(list->parse_punct(',').ok());
  // What is left is an empty none-delimited group: nothing.
  EXPECT_TRUE(list->is_empty());
  // The raw slice still holds the empty group's records, so an empty `remaining()` is a stricter
  // condition than `is_empty()` and cannot stand in for it as the end test.
  EXPECT_FALSE(list->remaining().empty());
  EXPECT_TRUE(s.peek_int_lit());
  Result<IntLit> two = s.parse_int_lit();
  ASSERT_TRUE(two.ok());
  EXPECT_TRUE(two->negative());
  EXPECT_TRUE(s.is_empty());
}

TEST_F(NoneGroups, LeftoversAreSearchedInsideThem) {
  // Reading only `level`, `=` and entering the list leaves the captured literal at the top level,
  // and `self` inside the parentheses, which is the one reported.
  Status r = parse_whole(ts_, [](ParseStream& s) -> Status {
    QUILLOW_TRY(s.parse_keyword(intern("level")));
    QUILLOW_TRY(s.parse_punct('='));
    // The three steps pass the captured literal, the comma and `skip`, which puts the stream right
    // before the parenthesised list.
    s.advance();
    s.advance();
    s.advance();
    // The entered list is dropped at once with nothing read. Its first leftover is found through
    // both none-delimited groups, and it wins over the unread `- 2` after the list.
    QUILLOW_TRY(s.parse_group(Delimiter::Parenthesis));
    return ok_status();
  });
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().text(), "unexpected token, expected `)`");
  EXPECT_EQ(map_.text(r.error().span()), "self");

  Status top = parse_whole(ts_, [](ParseStream& s) -> Status {
    QUILLOW_TRY(s.parse_keyword(intern("level")));
    QUILLOW_TRY(s.parse_punct('='));
    return ok_status();
  });
  // Here the first leftover is at the top level. A none-delimited group has no closing delimiter
  // to name, so the message is the plain one, and the span is that of the literal.
  ASSERT_FALSE(top.ok());
  EXPECT_EQ(top.error().text(), "unexpected token");
  EXPECT_EQ(map_.text(top.error().span()), "\"debug\"");
}

TEST_F(NoneGroups, ErrorsPointAtTheCapturedToken) {
  ParseStream s(ts_);
  // These steps pass `level` and `=`, so the failing parse meets the captured literal. As a token
  // is present, the message has no "unexpected end of input" prefix.
  s.advance();
  s.advance();
  Error e = s.parse_ident().error();
  EXPECT_EQ(e.text(), "expected identifier");
  EXPECT_EQ(map_.text(e.span()), "\"debug\"");
}

}  // namespace
}  // namespace quillow
