// Messages of the parser and where they point, composed by the rules of the diagnostics module:
// at the end of a scope an error points at the scope span (a group's closing delimiter, or the
// call site) with "unexpected end of input, ", single punctuation expectations never take that
// prefix, and tokens left in a group name the missing closing delimiter.
#include <gtest/gtest.h>

#include "syntax/tree/parse.h"
#include "tests/support/parse_fixture.h"

namespace quillow {
namespace {

using testing::Source;

struct Case {
  Piece piece;
  const char* src;
  const char* message;
  const char* at;  // the source text of the error's span; "<call site>" for span 0
};

std::string where(const Source& s, Span span) {
  return span == Span::call_site() ? "<call site>" : std::string(s.map.text(span));
}

TEST(ParserErrors, MessagesAndPlaces) {
  const Case cases[] = {
      {Piece::Expr, "1 +", "unexpected end of input, expected an expression", "<call site>"},
      {Piece::Expr, "f(1 +)", "unexpected end of input, expected an expression", ")"},
      {Piece::Expr, "f(1 2)", "unexpected token, expected `)`", "2"},
      {Piece::Expr, "[1 2]", "unexpected token, expected `]`", "2"},
      {Piece::Expr, "{ let x = 1 }", "expected `;`", "}"},
      {Piece::Expr, "match x { 1 => 2 3 => 4 }", "expected `,`", "3"},
      {Piece::Type, "Vec<u8", "expected `>`", "<call site>"},
      {Piece::Type, "(u8, &)", "unexpected end of input, expected a type", ")"},
      {Piece::Type, "&'a", "unexpected end of input, expected a type", "<call site>"},
      {Piece::Type, "*u8", "expected `mut`", "u8"},
      {Piece::Path, "a::", "unexpected end of input, expected identifier", "<call site>"},
      {Piece::Path, "a::fn", "expected identifier, found keyword `fn`", "fn"},
      {Piece::Pattern, "Some(&)", "unexpected end of input, expected a pattern", ")"},
      {Piece::Signature, "fn (x: u8)", "expected identifier", "("},
      {Piece::Signature, "fn f(x u8)", "expected `:`", "u8"},
      {Piece::Signature, "fn f(x: )", "unexpected end of input, expected a type", ")"},
      {Piece::Signature, "struct S", "expected `fn`", "struct"},
      {Piece::Signature, "fn f<T: >(x: T) -> ", "unexpected end of input, expected a type",
       "<call site>"},
      {Piece::Stmt, "let x = 1", "expected `;`", "<call site>"},
      {Piece::Item, "struct S { a }", "expected `:`", "}"},
      {Piece::Item, "impl X", "unexpected end of input, expected curly braces", "<call site>"},
      {Piece::OuterAttr, "#[]", "unexpected end of input, expected identifier", "]"},
      // A `+` after a reference's type is ambiguous; the bound list stops before it.
      {Piece::Signature, "fn f(x: &Error + 'static)", "unexpected token, expected `)`", "+"},
      {Piece::Signature, "fn f(x: &dyn A + B)", "unexpected token, expected `)`", "+"},
      // Words that are names in the 2015 edition, where only the keyword reading could go on.
      {Piece::Expr, "async move 1", "expected `|`", "1"},
      {Piece::Expr, "x.await::<u8>", "unexpected end of input, expected parentheses",
       "<call site>"},
      {Piece::Signature, "fn $crate()", "expected identifier", "$crate"},
  };
  for (const Case& c : cases) {
    SymbolScope scope;
    Source s(c.src);
    Result<PieceParse> r = parse_piece(c.piece, s.tokens, Span::call_site());
    if (r.ok()) {
      ADD_FAILURE() << c.src << " parses";
      continue;
    }
    EXPECT_EQ(r.error().text(), c.message) << c.src;
    EXPECT_EQ(where(s, r.error().span()), c.at) << c.src;
  }
}

TEST(ParserErrors, WholeInputsRejectLeftoverTokens) {
  SymbolScope scope;
  Source s("fn f() {} x");
  Result<Syntax> r = parse_fn_item(s.tokens);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().text(), "unexpected token");
  EXPECT_EQ(where(s, r.error().span()), "x");

  Source body("fn f() { 1 2 }");
  Result<Syntax> b = parse_fn_item(body.tokens);
  ASSERT_FALSE(b.ok());
  EXPECT_EQ(b.error().text(), "expected `;`");
  EXPECT_EQ(where(body, b.error().span()), "2");
}

TEST(ParserErrors, PieceParsesStopAtWhatTheyDoNotTake) {
  SymbolScope scope;
  // `level = Level::WARN, name = "x"`: the path ends before the comma.
  Source s("Level::WARN, name");
  Result<PieceParse> r = parse_path(s.tokens, Span::call_site());
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r->rest->is_punct(','));
  EXPECT_EQ(to_string(r->syntax.tokens()), "Level :: WARN");
  Source e("a + b * c, d");
  Result<PieceParse> x = parse_expr(e.tokens, Span::call_site());
  ASSERT_TRUE(x.ok());
  EXPECT_TRUE(x->rest->is_punct(','));
}

}  // namespace
}  // namespace quillow
