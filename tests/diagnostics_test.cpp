// How errors are worded and placed: the cursor rule, lookahead errors, single expected tokens
// (each at a token, at a group and at the end of a scope), and compile-error tokens.

#include "syntax/diagnostics.h"

#include <gtest/gtest.h>

#include <functional>

#include "syntax/literal.h"
#include "syntax/parse_stream.h"
#include "tests/support/fixture.h"

namespace quillow {
namespace {

using testing::at;
using testing::call_site;
using testing::Fixture;
using testing::Place;

// One row of a table test. `make` runs on a new stream over `input`, and the error it returns must
// carry exactly `message` at `place`.
struct Case {
  const char* input;
  // Makes the error from a stream over the whole input.
  std::function<Error(ParseStream&)> make;
  const char* message;
  Place place;
};

// The stream reads from `ts`, so the tokens have to stay alive until `make` has returned its
// error. The input is printed on failure because the rows of a table share this one expectation.
void check(const Case& c) {
  Fixture f;
  TokenStream ts = f.lex(c.input);
  ParseStream s(ts);
  EXPECT_TRUE(f.error_is(c.make(s), c.message, c.place)) << "input: " << c.input;
}

// The error of `parse` on the content of the first group of the input, after `skip` trees.
std::function<Error(ParseStream&)> inside(Delimiter d, int skip,
                                          std::function<Error(ParseStream&)> parse) {
  // Captures by copy, since the returned function runs after `d`, `skip` and `parse` have gone out
  // of scope. The input must hold a group of kind `d` at its top level: finding one is the loop's
  // only exit.
  return [=](ParseStream& s) {
    while (!s.peek_group(d)) s.advance();
    // The loop has just seen this group, so the result is used without a check. `g` covers only
    // the group's content, and its end is reported at the closing delimiter, not at the call site.
    Result<ParseStream> g = s.parse_group(d);
    // Counts token trees, so a nested group is one step. In `f(a = )` a skip of 2 passes `a` and
    // `=` and leaves the stream at the end of the group.
    for (int i = 0; i < skip; ++i) g->advance();
    return parse(*g);
  };
}

template <class T>
Error err(Result<T> r) {
  EXPECT_FALSE(r.ok());
  return r.ok() ? Error(Span{}, "no error") : std::move(r).error();
}

// At the end of a scope the text gains the prefix `unexpected end of input, `. The place is then
// the closing delimiter, or the call site when the whole input has run out. The number given to
// `at` counts occurrences from zero: in `[[a]]`, `at("]", 1)` is the outer bracket and `at("[",
// 1)` the inner one.
TEST(Diagnostics, ErrorAtCursor) {
  auto text = [](ParseStream& s) { return error_at_cursor(s.cursor(), "custom text"); };
  const Case cases[] = {
      {"a b", text, "custom text", at("a")},
      // A group is reported at its opening delimiter.
      {"(a) b", text, "custom text", at("(")},
      {"", text, "unexpected end of input, custom text", call_site()},
      {"x (a)", inside(Delimiter::Parenthesis, 1, text), "unexpected end of input, custom text",
       at(")")},
      {"x {a}", inside(Delimiter::Brace, 1, text), "unexpected end of input, custom text", at("}")},
      {"x [[a]]", inside(Delimiter::Bracket, 1, text), "unexpected end of input, custom text",
       at("]", 1)},
      {"x [[a]]", inside(Delimiter::Bracket, 0, text), "custom text", at("[", 1)},
  };
  for (const Case& c : cases) check(c);
}

// The wording depends on how many alternatives were tried: none gives `unexpected token`, one
// `expected A`, two `expected A or B`, and three or more `expected one of: A, B, C`. With an
// alternative on record a group is reported at its opening delimiter, as the `(1)` row shows.
TEST(Diagnostics, LookaheadErrors) {
  auto none = [](ParseStream& s) { return Lookahead(s).error(); };
  auto one = [](ParseStream& s) {
    Lookahead la(s);
    // The answer is dropped on purpose: a peek that misses also adds its description to the error,
    // and that is what is tested here.
    la.peek_str_lit();
    return la.error();
  };
  auto two = [](ParseStream& s) {
    Lookahead la(s);
    la.peek_keyword(sym::kw_fn, "`fn`");
    la.peek_int_lit();
    return la.error();
  };
  // The message lists the alternatives in the order of these calls, so reordering them changes the
  // expected text.
  auto three = [](ParseStream& s) {
    Lookahead la(s);
    la.peek_str_lit();
    la.peek_int_lit();
    la.peek_ident();
    return la.error();
  };
  // Mixes the sources of a description: `,` is named from the character itself, the next two by
  // the caller's words, and the last belongs to a condition the caller has already worked out as
  // false.
  auto commas = [](ParseStream& s) {
    Lookahead la(s);
    la.peek_punct(',');
    la.peek_punct('=', "an equals sign");
    la.peek_group(Delimiter::Parenthesis, "parentheses");
    la.peek(false, "something else");
    return la.error();
  };
  const Case cases[] = {
      {"", none, "unexpected end of input", call_site()},
      {"x (a)", inside(Delimiter::Parenthesis, 1, none), "unexpected end of input", at(")")},
      {"a", none, "unexpected token", at("a")},
      // With no alternatives a group is reported as a whole.
      {"(a b)", none, "unexpected token", at("(a b)")},
      {"1", one, "expected string literal", at("1")},
      {"(1)", one, "expected string literal", at("(")},
      {"", one, "unexpected end of input, expected string literal", call_site()},
      {"x", two, "expected `fn` or integer literal", at("x")},
      {"3.0", three, "expected one of: string literal, integer literal, identifier", at("3.0")},
      {"true", three, "expected one of: string literal, integer literal, identifier", at("true")},
      {"", three,
       "unexpected end of input, expected one of: string literal, integer literal, identifier",
       call_site()},
      {"f(a = )", inside(Delimiter::Parenthesis, 2, three),
       "unexpected end of input, expected one of: string literal, integer literal, identifier",
       at(")")},
      {";", commas, "expected one of: `,`, an equals sign, parentheses, something else", at(";")},
  };
  for (const Case& c : cases) check(c);
}

// The input words `x` and `y` are not among the names tried, so each peek misses and the error has
// to list the whole series in order.
TEST(Diagnostics, LookaheadKeepsItsPositionAndEveryAlternative) {
  Fixture f;
  TokenStream ts = f.lex("x y");
  ParseStream s(ts);
  Lookahead la(s);
  std::string expected = "expected one of: ";
  const char* names[] = {"`a`", "`b`", "`c`", "`d`", "`e`", "`f`", "`g`", "`h`", "`i`", "`j`",
                         "`k`", "`l`", "`m`", "`n`", "`o`", "`p`", "`q`", "`r`", "`s`", "`t`"};
  for (const char* n : names) {
    // Takes the letter between the backticks as the keyword, so "`a`" looks for `a` while the
    // quoted form goes into the message.
    EXPECT_FALSE(la.peek_keyword(intern(std::string_view(n).substr(1, 1)), n));
    if (n != names[0]) expected += ", ";
    expected += n;
  }
  // Moves the stream on to `y` before the error is made. It must still point at `x`, where the
  // lookahead was created.
  s.advance();
  EXPECT_TRUE(f.error_is(la.error(), expected, at("x")));
}

TEST(Diagnostics, SingleExpectedTokens) {
  auto ident = [](ParseStream& s) { return err(s.parse_ident()); };
  // Accepts keywords too, so its failing rows need a literal or the end of a group. Its message
  // says `ident`, where `parse_ident` says `identifier`.
  auto any_ident = [](ParseStream& s) { return err(s.parse_any_ident()); };
  auto fn_kw = [](ParseStream& s) { return err(s.parse_keyword(sym::kw_fn)); };
  auto comma = [](ParseStream& s) { return err(s.parse_punct(',')); };
  // The two colons must be written without a gap: `: :` is refused, and the error sits on the
  // first colon.
  auto colons = [](ParseStream& s) { return err(s.parse_op("::")); };
  // Byte strings do not count as string literals, hence the `b"x"` row.
  auto str = [](ParseStream& s) { return err(s.parse_str_lit()); };
  auto integer = [](ParseStream& s) { return err(s.parse_int_lit()); };
  // Builds one parser per delimiter; the inner lambda keeps its own copy of `d` because it
  // outlives this call.
  auto group = [](Delimiter d) { return [d](ParseStream& s) { return err(s.parse_group(d)); }; };
  const Case cases[] = {
      {"struct S;", fn_kw, "expected `fn`", at("struct")},
      {"", fn_kw, "unexpected end of input, expected `fn`", call_site()},
      {"x ()", inside(Delimiter::Parenthesis, 0, fn_kw), "unexpected end of input, expected `fn`",
       at(")")},
      // Punctuation is never prefixed at the end of a scope.
      {"a", comma, "expected `,`", at("a")},
      {"[a]", comma, "expected `,`", at("[")},
      {"", comma, "expected `,`", call_site()},
      {"x (a)", inside(Delimiter::Parenthesis, 1, comma), "expected `,`", at(")")},
      {": :", colons, "expected `::`", at(":")},
      {"", colons, "expected `::`", call_site()},
      {"1", ident, "expected identifier", at("1")},
      {"fn", ident, "expected identifier, found keyword `fn`", at("fn")},
      {"self", ident, "expected identifier, found keyword `self`", at("self")},
      {"_", ident, "expected identifier, found keyword `_`", at("_")},
      {"", ident, "unexpected end of input, expected identifier", call_site()},
      {"\"a\"", any_ident, "expected ident", at("\"a\"")},
      {"f(a.)", inside(Delimiter::Parenthesis, 2, any_ident),
       "unexpected end of input, expected ident", at(")")},
      {"x", str, "expected string literal", at("x")},
      {"b\"x\"", str, "expected string literal", at("b\"x\"")},
      {"", str, "unexpected end of input, expected string literal", call_site()},
      {"- x", integer, "expected integer literal", at("-")},
      {"1.5", integer, "expected integer literal", at("1.5")},
      {"{}", group(Delimiter::Parenthesis), "expected parentheses", at("{")},
      {";", group(Delimiter::Brace), "expected curly braces", at(";")},
      {"(x)", group(Delimiter::Bracket), "expected square brackets", at("(")},
      {"", group(Delimiter::Parenthesis), "unexpected end of input, expected parentheses",
       call_site()},
  };
  for (const Case& c : cases) check(c);
}

// Checks the list from both sides: each reserved word is refused as an identifier, and near misses
// are accepted.
TEST(Diagnostics, ReservedWordsAreExactlyTheFiftyTwo) {
  const char* reserved[] = {
      "_",        "abstract", "as",     "async",    "await", "become", "box",    "break",  "const",
      "continue", "crate",    "do",     "dyn",      "else",  "enum",   "extern", "false",  "final",
      "fn",       "for",      "if",     "impl",     "in",    "let",    "loop",   "macro",  "match",
      "mod",      "move",     "mut",    "override", "priv",  "pub",    "ref",    "return", "Self",
      "self",     "static",   "struct", "super",    "trait", "true",   "try",    "type",   "typeof",
      "unsafe",   "unsized",  "use",    "virtual",  "where", "while",  "yield"};
  ASSERT_EQ(std::size(reserved), 52u);
  for (const char* w : reserved) {
    Fixture f;
    std::string text = w;
    // Writes the word followed by a raw identifier, for example `fn r#fn`. Rust has no raw form of
    // `_`, `self`, `Self`, `super` and `crate`, so those are followed by `r#x`.
    TokenStream ts =
        f.lex(text + " r#" +
              (text == "_" || text == "self" || text == "Self" || text == "super" || text == "crate"
                   ? "x"
                   : text));
    ParseStream s(ts);
    // The refusal must leave the stream where it was: the next call reads this same word, and the
    // one after it reaches the raw form.
    EXPECT_TRUE(
        f.error_is(s.parse_ident(), "expected identifier, found keyword `" + text + "`", at(w)));
    EXPECT_TRUE(s.parse_any_ident().ok()) << w;
    // The raw form is an ordinary identifier.
    EXPECT_TRUE(s.parse_ident().ok()) << w;
  }
  // Words that are special only in certain contexts, one that differs from a keyword in case
  // alone, and one that merely starts with a keyword.
  for (const char* w : {"union", "auto", "macro_rules", "safe", "raw", "Type", "selfish"}) {
    Fixture f;
    TokenStream ts = f.lex(w);
    EXPECT_TRUE(ParseStream(ts).parse_ident().ok()) << w;
  }
}

TEST(CompileErrorTokens, BareMacroAtAWrittenToken) {
  // A path from the crate root would be resolved in the user's edition, and a 2015 crate has no
  // `core` there: the built-in macro is named without one.
  const Span start{3}, end{5};
  // The expected tokens are `compile_error ! { "boom" }`. The name and `!` take the start span,
  // the braces and the message the end span, so the invocation reaches from one end of the error
  // to the other.
  TokenStream ts = compile_error_tokens(Error(start, end, "boom"));
  const std::vector<Token>& r = ts.records_vector();
  ASSERT_EQ(r.size(), 4u);
  EXPECT_TRUE(r[0].is_ident(sym::compile_error));
  EXPECT_EQ(r[0].span, start);
  EXPECT_TRUE(r[1].is_punct('!'));
  EXPECT_EQ(r[1].spacing(), Spacing::Alone);
  EXPECT_EQ(r[1].span, start);
  ASSERT_TRUE(r[2].is_group(Delimiter::Brace));
  // A group's value is the number of records inside it, which follow it directly in the flat
  // vector; here that is the one string literal.
  EXPECT_EQ(r[2].value, 1u);
  EXPECT_EQ(r[2].span, end);
  EXPECT_EQ(r[2].open, end);
  EXPECT_EQ(r[2].close, end);
  EXPECT_EQ(r[3].span, end);
  EXPECT_EQ(string_value(r[3]), "boom");

  // An error made at one span puts it on every token.
  TokenStream one = compile_error_tokens(Error(Span{4}, "x"));
  for (const Token& t : one.records_vector()) EXPECT_EQ(t.span, Span{4});
}

// At the call site the macro is named as `::core::compile_error!`, which adds five records in
// front of the name: two colons, `core` and two more colons.
TEST(CompileErrorTokens, AbsolutePathAtTheCallSite) {
  TokenStream ts = compile_error_tokens(Error(Span::call_site(), "boom"));
  const std::vector<Token>& r = ts.records_vector();
  ASSERT_EQ(r.size(), 9u);
  // Zero marks the identifiers at positions 2 and 5, which are compared after the loop; the
  // spacing entries at those positions are not read.
  const char punct[] = {':', ':', 0, ':', ':', 0, '!'};
  // The first colon of each pair is joint, so that the two read as one `::`.
  const Spacing spacing[] = {Spacing::Joint, Spacing::Alone, Spacing::Alone, Spacing::Joint,
                             Spacing::Alone, Spacing::Alone, Spacing::Alone};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(r[i].span, Span::call_site()) << i;
    if (punct[i] != 0) {
      EXPECT_TRUE(r[i].is_punct(punct[i])) << i;
      EXPECT_EQ(r[i].spacing(), spacing[i]) << i;
    }
  }
  EXPECT_TRUE(r[2].is_ident(sym::core));
  EXPECT_TRUE(r[5].is_ident(sym::compile_error));
  ASSERT_TRUE(r[7].is_group(Delimiter::Brace));
  EXPECT_EQ(string_value(r[8]), "boom");
}

TEST(CompileErrorTokens, MessageTextSurvivesExactly) {
  // Texts that need escaping in a Rust literal, plus one holding `"#`, which would close an `r#"`
  // literal early.
  for (const char* text : {"expected `,`", "say \"hi\"", "back\\slash \\\" mix", "tab\there",
                           "line\nbreak", "unicode \u00e9\u2713", "#\"# raw-looking"}) {
    TokenStream ts = compile_error_tokens(Error(Span{}, text));
    // The message is the last record in both forms of the invocation, so this holds whichever one
    // the span selects.
    EXPECT_EQ(string_value(ts.records_vector().back()), text);
  }
}

}  // namespace
}  // namespace quillow
