// Quasi-quoting: spans of written and inserted tokens, repetitions, optional pieces, misuse, and
// templates reused across symbol scopes and threads.

#include "syntax/quote.h"

#include <gtest/gtest.h>

#include <thread>

#include "syntax/diagnostics.h"
#include "syntax/lexer.h"
#include "syntax/literal.h"
#include "tests/support/fixture.h"

namespace quillow {
namespace {

using testing::Fixture;

// The tokens of `text`, for comparing with an expansion (spans ignored).
TokenStream tokens_of(std::string_view text) {
  // This map dies on return, so the spans of the returned tokens can no longer be looked up and
  // only the tokens themselves may be compared.
  SourceMap map;
  Result<TokenStream> r = lex(map, "expected", std::string(text));
  EXPECT_TRUE(r.ok()) << text;
  // A lex failure has already failed the test above; the empty stream lets the comparison go on
  // without reading a missing value.
  return r.ok() ? std::move(r).value() : TokenStream();
}

::testing::AssertionResult reads_as(const TokenStream& got, std::string_view text) {
  if (same_tokens(got, tokens_of(text))) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "got `" << to_string(got) << "`, expected `" << text << '`';
}

// Compares the whole stream, so a failed expansion that also leaves some of its own tokens behind
// does not pass.
bool is_internal_failure(const TokenStream& got) {
  return same_tokens(got, compile_error_tokens(Error(Span{}, std::string(msg::internal_failure))));
}

// Every record of `s` in preorder with its three spans.
void collect(TokenSlice s, std::vector<const Token*>& out) {
  // Records lie flat, with a group's content right after the group's own record, so a plain walk
  // visits nested tokens without recursion.
  for (const Token* t = s.data(); t < s.data_end(); ++t) out.push_back(t);
}

TEST(Quote, WrittenTokensTakeTheGivenSpanAndInsertedOnesKeepTheirs) {
  Fixture f;
  TokenStream name = f.lex("x");
  TokenStream value = f.lex("a.b");
  uint32_t file = f.map().add_file("site", "SITE");
  // The span covers the four bytes of `SITE` in a file of its own, so it cannot equal the span of
  // an inserted token.
  Span site = f.map().add(file, 0, 4);
  static const Template t{"let $name = ::quillow::field::debug(&$value);"};
  ASSERT_TRUE(t.ok()) << t.error();
  TokenStream out = t.expand(site, {{"name", *name.begin()}, {"value", value}});
  EXPECT_TRUE(reads_as(out, "let x = ::quillow::field::debug(&a.b);"));
  std::vector<const Token*> all;
  collect(out, all);
  std::string inserted;
  for (const Token* tok : all) {
    // Tokens with the site's span count as written. The source text of all others is joined in
    // order and must be exactly `x` followed by `a.b`: a written token with a wrong span would add
    // text, and an inserted token that lost its span would leave a gap.
    if (tok->span == site) {
      EXPECT_EQ(tok->open, site);
      EXPECT_EQ(tok->close, site);
    } else {
      inserted += f.text(tok->span);
    }
  }
  EXPECT_EQ(inserted, "xa.b");
  // `&` is written before an inserted value, not joined to it.
  auto amp = std::find_if(all.begin(), all.end(), [](const Token* t) { return t->is_punct('&'); });
  // Must hold before the iterator is dereferenced below.
  ASSERT_NE(amp, all.end());
  EXPECT_EQ((*amp)->spacing(), Spacing::Alone);
}

TEST(Quote, RepetitionsWriteTheBodyPerItem) {
  Fixture f;
  std::vector<TokenStream> names{f.lex("a"), f.lex("b"), f.lex("r#type")};
  std::vector<TokenStream> values{f.lex("1"), f.lex("x + y"), f.lex("(z)")};
  TokenStream level = f.lex("INFO");
  // `$level` stands outside the repetition and is written once, while the two lists advance in
  // step. The comma after the closing parenthesis is a separator, so three items get two commas.
  static const Template comma{"span!($level, $($names = $values),*)"};
  // Here the semicolon belongs to the body and follows every item, the last one too. `$level` has
  // a single value and is repeated beside each name.
  static const Template plain{"$(let $names = $level;)*"};
  static const Template semi{"[$($names);*]"};
  EXPECT_TRUE(
      reads_as(comma.expand(Span{}, {{"level", level}, {"names", names}, {"values", values}}),
               "span!(INFO, a = 1, b = x + y, r#type = (z))"));
  EXPECT_TRUE(reads_as(plain.expand(Span{}, {{"level", level}, {"names", names}}),
                       "let a = INFO; let b = INFO; let r#type = INFO;"));
  EXPECT_TRUE(reads_as(semi.expand(Span{}, {{"names", names}}), "[a; b; r#type]"));

  // With no items, the body and its separators vanish, but the comma before the repetition is
  // ordinary template text and stays, giving `span!(INFO,)`.
  std::vector<TokenStream> none;
  EXPECT_TRUE(reads_as(comma.expand(Span{}, {{"level", level}, {"names", none}, {"values", none}}),
                       "span!(INFO,)"));
  // Lists of single tokens and of slices bind the same way.
  std::vector<Token> idents{make_ident("p", Span{}), make_ident("q", Span{})};
  // The slices refer to tokens held by `values`, which must stay alive until the expansion is
  // done.
  std::vector<TokenSlice> slices{values[0], values[2]};
  EXPECT_TRUE(
      reads_as(comma.expand(Span{}, {{"level", level}, {"names", idents}, {"values", slices}}),
               "span!(INFO, p = 1, q = (z))"));
}

TEST(Quote, OptionalPiecesFollowTheirValues) {
  Fixture f;
  TokenStream parent = f.lex("cx.span()");
  TokenStream empty;
  // The comma is inside the optional piece, so it disappears together with `parent:` when there is
  // no value.
  static const Template t{"span!(target: t, $(parent: $parent,)? x)"};
  EXPECT_TRUE(
      reads_as(t.expand(Span{}, {{"parent", parent}}), "span!(target: t, parent: cx.span(), x)"));
  // A stream without tokens counts as no value for `?`, just like the empty optional further down.
  EXPECT_TRUE(reads_as(t.expand(Span{}, {{"parent", empty}}), "span!(target: t, x)"));
  std::optional<TokenStream> some = f.lex("p"), nothing;
  EXPECT_TRUE(reads_as(t.expand(Span{}, {{"parent", some}}), "span!(target: t, parent: p, x)"));
  EXPECT_TRUE(reads_as(t.expand(Span{}, {{"parent", nothing}}), "span!(target: t, x)"));
  // A hole bound to an empty stream writes nothing, in any position.
  static const Template hole{"{ $stmt x }"};
  EXPECT_TRUE(reads_as(hole.expand(Span{}, {{"stmt", empty}}), "{ x }"));
}

TEST(Quote, DollarDollarWritesOneDollar) {
  static const Template t{"macro_rules! m { ($$x:expr) => { $$x } }"};
  ASSERT_TRUE(t.ok()) << t.error();
  // `$$x` is an escaped dollar and then the word `x`, not a hole, so the template expands without
  // bindings.
  EXPECT_TRUE(t.hole_names().empty());
  EXPECT_TRUE(reads_as(t.expand(Span{}), "macro_rules! m { ($x:expr) => { $x } }"));
}

TEST(Quote, MisuseWritesAnInternalFailureInsteadOfWrongCode) {
  Fixture f;
  std::vector<TokenStream> two{f.lex("a"), f.lex("b")};
  std::vector<TokenStream> three{f.lex("a"), f.lex("b"), f.lex("c")};
  static const Template pair{"$($a = $b),*"};
  static const Template single{"f($a)"};
  static const Template opt{"$($a)?"};
  // The number of rounds comes from the lists used in the body; with none there is nothing to
  // count by.
  static const Template fixed{"$(x)*"};
  TokenStream prefix = f.lex("keep");
  struct Case {
    const char* what;
    TokenStream out;
  };
  // The expansions run while this array is built; the loop below only compares their results.
  Case cases[] = {
      {"a hole without a value", single.expand(Span{}, {{"b", prefix}})},
      {"lists of different lengths", pair.expand(Span{}, {{"a", two}, {"b", three}})},
      {"a list outside a repetition", single.expand(Span{}, {{"a", two}})},
      {"two items for `?`", opt.expand(Span{}, {{"a", two}})},
      {"a repetition without lists", fixed.expand(Span{})},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(is_internal_failure(c.out)) << c.what << ": " << to_string(c.out);

  // What the stream held before the failed expansion stays.
  TokenStream out = prefix;
  // In the template, `f` and an opening parenthesis come before the unbound hole, yet neither may
  // remain: the result is `keep` followed by the error tokens alone.
  single.expand_into(out, Span{}, {});
  TokenStream expected = prefix;
  expected.append(compile_error_tokens(Error(Span{}, std::string(msg::internal_failure))));
  EXPECT_TRUE(same_tokens(out, expected));
}

TEST(Quote, MalformedTemplatesAreRefused) {
  for (const char* text : {"a $", "$(a)", "$(a) +", "$($(a)*)*", "$1", "\"unterminated"}) {
    // A bad template does not throw on construction. It keeps its error for `ok` to report, and
    // expanding it anyway gives the internal failure.
    Template t{text};
    EXPECT_FALSE(t.ok()) << text;
    EXPECT_TRUE(is_internal_failure(t.expand(Span{}))) << text;
  }
}

TEST(Quote, TemplatesSurviveSymbolScopesAndThreads) {
  // Points to a static local of the block below, which lives on after the block ends.
  const Template* t = nullptr;
  TokenStream arg_a;
  std::string first;
  {
    SymbolScope scope;
    // Built inside a scope whose symbols are forgotten afterwards.
    static const Template built{"let __quillow_attr_span = quillow_demo_word($x, \"lit\");"};
    t = &built;
    arg_a.ident(intern("first_value"), Span{});
    // The result is kept as a string because the symbols behind the tokens are gone once the scope
    // closes. For the same reason the later expansions build their argument anew instead of using
    // `arg_a`.
    first = to_string(t->expand(Span{}, {{"x", arg_a}}));
  }
  EXPECT_EQ(first, "let __quillow_attr_span = quillow_demo_word (first_value , \"lit\") ;");
  auto expand_after_other_symbols = [t](std::string* out) {
    SymbolScope scope;
    // Other words take the ids the template's words had in the first scope.
    for (const char* w : {"shift_one", "shift_two", "shift_three", "shift_four"}) intern(w);
    TokenStream x;
    x.ident(intern("first_value"), Span{});
    *out = to_string(t->expand(Span{}, {{"x", x}}));
  };
  std::string again, on_thread;
  expand_after_other_symbols(&again);
  std::thread worker(expand_after_other_symbols, &on_thread);
  // The worker writes `on_thread`, so it has to be joined before the string is read.
  worker.join();
  EXPECT_EQ(again, first);
  EXPECT_EQ(on_thread, first);
}

TEST(Quote, Builders) {
  uint32_t site = 7;
  EXPECT_TRUE(
      reads_as(path_tokens("::quillow::field::debug", Span{site}), "::quillow::field::debug"));
  EXPECT_TRUE(reads_as(path_tokens("core::panic", Span{site}), "core::panic"));
  TokenStream p = path_tokens("::a", Span{site});
  // Every record takes the given span, each colon of `::` included.
  for (const Token& t : p.records_vector()) EXPECT_EQ(t.span, Span{site});
  // The `r#` prefix makes the identifier raw, and `ident_text` gives the prefix back.
  Token raw = make_ident("r#type", Span{site});
  EXPECT_TRUE(raw.is_raw());
  EXPECT_EQ(ident_text(raw), "r#type");
  // The number is above 4294967295, so a value cut to 32 bits would be noticed.
  EXPECT_EQ(integer_value(make_int_literal(1234567890123ull, Span{})), 1234567890123ull);
}

}  // namespace
}  // namespace quillow
