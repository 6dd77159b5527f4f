/*
 * Tests the token stream's flat record layout and its printing, the lifetime of interned symbols,
 * and the checks that throw on misuse. Streams are built by chained calls with hand-picked span
 * numbers, so an expectation can tell which token a span came from. A group's content sits in the
 * same record vector right after the group's own record, which is why records are checked by index
 * as well as by iteration.
 */
#include "syntax/error.h"
#include "syntax/token.h"

#include <gtest/gtest.h>

namespace quillow {
namespace {

TEST(TokenStream, GroupsSpanTheirContentAndSiblingsSkipIt) {
  SymbolScope scope;
  TokenStream inner;
  inner.ident("a", Span{1}).punct(',', Spacing::Alone, Span{2}).ident("r#type", Span{3});
  TokenStream ts;
  ts.ident("f", Span{4}).group(Delimiter::Parenthesis, inner, Span{5}, Span{6}, Span{7});
  ts.op("::", Span{8});

  // Seven records are `f`, the group, its three content tokens and two for `::`. Iteration yields
  // four, because it steps from the group past its content.
  ASSERT_EQ(ts.records(), 7u);
  std::vector<TokenKind> top;
  for (const Token& t : ts) top.push_back(t.kind);
  EXPECT_EQ(top, (std::vector<TokenKind>{TokenKind::Ident, TokenKind::Group, TokenKind::Punct,
                                         TokenKind::Punct}));
  const Token& g = ts.records_vector()[1];
  // A group's value is the number of content records that follow it, here `a`, `,` and `r#type`.
  EXPECT_EQ(g.value, 3u);
  EXPECT_EQ(g.open, Span{6});
  EXPECT_EQ(g.close, Span{7});
  EXPECT_EQ(to_string(ts), "f (a , r#type) ::");
  // An operator is stored as one record per character; the joint first half is what makes the two
  // print as `::`.
  EXPECT_TRUE(ts.records_vector()[5].spacing() == Spacing::Joint);
  EXPECT_TRUE(ts.records_vector()[6].spacing() == Spacing::Alone);
}

TEST(TokenStream, IdentifiersCompareByPrintedText) {
  SymbolScope scope;
  Token plain = Token::ident(sym::kw_type, Span{1});
  Token raw = Token::ident(sym::kw_type, Span{2}, /*raw=*/true);
  Token again = Token::ident(intern("type"), Span{3});
  // Both tokens carry the same symbol, so the raw flag alone tells them apart; the differing spans
  // play no part.
  EXPECT_FALSE(plain.same_ident(raw));
  EXPECT_TRUE(plain.same_ident(again));
  EXPECT_EQ(ident_text(raw), "r#type");
  EXPECT_TRUE(is_reserved(plain.symbol()));
  EXPECT_FALSE(is_reserved(intern("union")));
}

TEST(SymbolScope, ForgetsOnlyWhatItInterned) {
  // Interned before the inner scope opens, so it has to survive that scope's end.
  Symbol outer = intern("kept_by_the_outer_scope");
  {
    SymbolScope scope;
    Symbol s = intern("only_inside");
    EXPECT_EQ(s.text(), "only_inside");
    EXPECT_EQ(intern("only_inside"), s);
  }
  EXPECT_EQ(outer.text(), "kept_by_the_outer_scope");
  EXPECT_EQ(intern("fn"), sym::kw_fn);
}

// The table hands out views of its storage: they must survive the storage growing, through many
// chunks and texts too long to share one.
TEST(SymbolScope, TextsStayWhereTheyWereAsTheTableGrows) {
  SymbolScope scope;
  std::vector<std::string> texts;
  std::vector<std::string_view> views;
  std::vector<Symbol> symbols;
  for (int i = 0; i < 3000; ++i) {
    // One text in a hundred is over 20000 bytes, which mixes oversized entries in among the small
    // ones.
    texts.push_back("name_" + std::to_string(i) + std::string(i % 100 == 0 ? 20000 : 40, 'x'));
    symbols.push_back(intern(texts.back()));
    views.push_back(symbols.back().text());
  }
  for (size_t i = 0; i < texts.size(); ++i) {
    ASSERT_EQ(views[i], texts[i]) << i;
    // Interning the same text again must find the existing entry after all the growth.
    ASSERT_EQ(intern(texts[i]), symbols[i]) << i;
  }
}

}  // namespace
}  // namespace quillow

namespace quillow {
namespace {

TEST(TokenStream, PrintedTextNeverStartsWithAShebang) {
  SymbolScope scope;
  TokenStream ts;
  ts.punct('#', Spacing::Joint, Span{1}).punct('!', Spacing::Alone, Span{2}).ident("x", Span{3});
  // A leading `#!` could be read as a shebang line, so a space is printed before it. Followed by a
  // bracket group it is an inner attribute and needs none.
  EXPECT_EQ(to_string(ts), " #! x");
  TokenStream attr;
  attr.punct('#', Spacing::Joint, Span{1}).punct('!', Spacing::Alone, Span{2});
  attr.group(Delimiter::Bracket, TokenSlice(), Span{3});
  EXPECT_EQ(to_string(attr), "#! []");
}

}  // namespace
}  // namespace quillow

namespace quillow {
namespace {

// A broken invariant of the core throws, for the bridge's guard to turn into a compile error;
// it never aborts the compiler, in any build.
TEST(Checks, BrokenInvariantsThrowInsteadOfAborting) {
  Result<int> failed = Error(Span{}, "no value");
  EXPECT_THROW(failed.value(), InternalFailure);
  Result<int> value = 3;
  EXPECT_THROW((void)value.error(), InternalFailure);
  TokenStream ts;
  Token group;
  group.kind = TokenKind::Group;
  // A bare group record has no content behind it, so push rejects it; groups are added through
  // group or open_group.
  EXPECT_THROW(ts.push(group), InternalFailure);
}

}  // namespace
}  // namespace quillow
