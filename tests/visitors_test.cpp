// Path text, the renaming visitor and impl-Trait erasure.
#include "src/expand/visitors.h"

#include <gtest/gtest.h>

#include "tests/support/parse_fixture.h"

namespace quillow {
namespace {

using testing::Source;

// Parses the whole of `s` as one piece. Comparing the rest with the end of the data catches a
// parse that stops early and leaves tokens behind.
Syntax piece(Piece p, const Source& s) {
  Result<PieceParse> r = parse_piece(p, s.tokens, Span::call_site());
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().text());
  EXPECT_EQ(r->rest, s.tokens.slice().data_end());
  return std::move(r->syntax);
}

// The scope is declared before the source and the tree so that it is destroyed after them. The
// returned string owns its text and can outlive the scope.
std::string path_text(std::string_view src, Piece p = Piece::Path) {
  SymbolScope scope;
  Source s(src);
  Syntax path = piece(p, s);
  NodeRef root = path.root();
  // Parsing as a type wraps the path in a TypePath node, while path_to_string is given the path
  // itself.
  if (root.is(NodeKind::TypePath)) root = root.child(NodeKind::Path);
  return path_to_string(root);
}

// A leading `::`, generic arguments and the self type of a qualified path are dropped. `<T as
// Tr>::a` keeps the trait's segment and gives `Tr::a`, while `<T>::a` has no trait and gives just
// `a`. The `r#` of a raw identifier stays.
TEST(PathToString, SegmentsOnly) {
  EXPECT_EQ(path_text("a"), "a");
  EXPECT_EQ(path_text("a::b::c"), "a::b::c");
  EXPECT_EQ(path_text("::a::b"), "a::b");
  EXPECT_EQ(path_text("a::<T>::b"), "a::b");
  EXPECT_EQ(path_text("<T as Tr>::a"), "Tr::a");
  EXPECT_EQ(path_text("<T>::a"), "a");
  EXPECT_EQ(path_text("::std::boxed::Box::<T>::pin"), "std::boxed::Box::pin");
  EXPECT_EQ(path_text("r#type::x"), "r#type::x");
  EXPECT_EQ(path_text("Vec<u8>", Piece::Type), "Vec");
  EXPECT_EQ(path_text("Fn(u8) -> u8", Piece::Type), "Fn");
}

// Runs the renamer with [(self, _self)] and [("Self", Foo)] over `expr`; returns the printed
// result and checks where the spans of renamed identifiers come from.
std::string renamed(std::string_view expr) {
  SymbolScope scope;
  Source s(std::string(expr) + " ; self _self Foo");
  // The last three tokens give the pairs; the expression is everything before the `;`.
  const std::vector<Token>& recs = s.tokens.records_vector();
  // The appended tail is four records, `;`, `self`, `_self` and `Foo`, so size minus four is the
  // index of the `;`. For `self.len()` the expression takes four records, `self`, `.`, `len` and
  // an empty group, so `semi` is 4.
  size_t semi = recs.size() - 4;
  Result<PieceParse> r = parse_expr(TokenSlice(recs.data(), recs.data() + semi), Span::call_site());
  if (!r) return "error: " + r.error().text();
  IdentAndTypesRenamer renamer;
  renamer.ident_replacements.emplace_back(recs[semi + 1], recs[semi + 2]);
  // The replacement type is lexed from a source of its own, and its tree is then moved into the
  // renamer.
  Source foo("Foo");
  Result<PieceParse> foo_path = parse_piece(Piece::TypePath, foo.tokens, Span::call_site());
  renamer.type_replacements.emplace_back("Self", std::move(foo_path->syntax));
  renamer.visit_expr(r->syntax);
  TokenStream out = r->syntax.tokens();
  for (const Token& t : out.records_vector())
    if (t.is_ident() && t.symbol().text() == "_self") {
      // A renamed identifier carries the span of the replacement token, not that of the `self` it
      // replaced.
      EXPECT_EQ(t.span, recs[semi + 2].span);
    }
  return to_string(out);
}

// Identifiers match as whole tokens, including the first segment of `self::f`, and macro arguments
// stay untouched. A type is replaced where it is exactly `Self`, as in a cast, a `let` or a
// closure signature. `Self::new()` and `Self { x: 1 }` are not such types and stay. So does a
// `Self` inside another type, as in `&Self` or `Vec<Self>`, yet as a generic argument of an
// expression path, as in `Vec::<Self>::new()`, it is replaced.
TEST(IdentAndTypesRenamer, RenamesIdentifiersAndSelfTypes) {
  EXPECT_EQ(renamed("self.0"), "_self . 0");
  EXPECT_EQ(renamed("self.len() as Self"), "_self . len () as Foo");
  EXPECT_EQ(renamed("std::any::type_name::<Self>()"), "std :: any :: type_name ::< Foo > ()");
  EXPECT_EQ(renamed("Self::new()"), "Self :: new ()");
  EXPECT_EQ(renamed("Self { x: 1 }"), "Self {x : 1}");
  EXPECT_EQ(renamed("self as &Self"), "_self as & Self");
  EXPECT_EQ(renamed("format!(\"{}\", self.x)"), "format ! (\"{}\" , self . x)");
  EXPECT_EQ(renamed("self_ + Self::X + selfish"), "self_ + Self :: X + selfish");
  EXPECT_EQ(renamed("self::f(self)"), "_self :: f (_self)");
  EXPECT_EQ(renamed("{ let v: Self = self.into::<Self>(); v }"),
            "{let v : Foo = _self . into ::< Foo > () ; v}");
  EXPECT_EQ(renamed("|x: Self| -> Self { self }"), "| x : Foo | -> Foo {_self}");
  EXPECT_EQ(renamed("Vec::<Self>::new() as Vec<Self>"), "Vec ::< Foo >:: new () as Vec < Self >");
}

TEST(IdentAndTypesRenamer, PairsApplyInOrderWithoutEarlyExit) {
  SymbolScope scope;
  Source s("a + b ; a b b c x x");
  const std::vector<Token>& recs = s.tokens.records_vector();
  // Records 0 to 2 are `a + b`; the pairs start at index 4, after the `;`.
  Result<PieceParse> r = parse_expr(TokenSlice(recs.data(), recs.data() + 3), Span::call_site());
  ASSERT_TRUE(r.ok());
  IdentAndTypesRenamer renamer;
  renamer.ident_replacements.emplace_back(recs[4], recs[5]);  // a -> b
  renamer.ident_replacements.emplace_back(recs[6], recs[7]);  // b -> c
  // The second pair sees the result of the first: `a` becomes `b` and then `c`, so both operands
  // end as `c`.
  renamer.visit_expr(r->syntax);
  EXPECT_EQ(to_string(r->syntax.tokens()), "c + c");
  // The span comes from the last replacement applied, the `c` at index 7.
  EXPECT_EQ(r->syntax.tokens().records_vector()[0].span, recs[7].span);
}

TEST(IdentAndTypesRenamer, TheRootItselfCanBeReplaced) {
  SymbolScope scope;
  Source s("Self");
  Result<PieceParse> t = parse_type(s.tokens, Span::call_site());
  ASSERT_TRUE(t.ok());
  Source foo("a::Foo<u8>");
  IdentAndTypesRenamer renamer;
  renamer.type_replacements.emplace_back(
      "Self", std::move(parse_type(foo.tokens, Span::call_site())->syntax));
  // The node to replace is the root, so the call gets the whole Syntax and can exchange its tree.
  renamer.visit_root(t->syntax);
  EXPECT_EQ(to_string(t->syntax.tokens()), "a :: Foo < u8 >");
  // Comparing text alone would miss a replacement that kept the span of the old `Self`.
  EXPECT_TRUE(same_tokens_and_spans(t->syntax.tokens(), foo.tokens));
}

std::string erased(std::string_view type) {
  SymbolScope scope;
  Source s(type);
  Result<PieceParse> t = parse_type(s.tokens, Span::call_site());
  if (!t) return "error: " + t.error().text();
  Syntax out = erase_impl_trait(t->syntax.root());
  // The argument is left as it was.
  EXPECT_TRUE(same_tokens_and_spans(t->syntax.tokens(), s.tokens));
  TokenStream printed = out.tokens();
  for (const Token& tok : printed.records_vector()) {
    if (tok.is_ident(sym::kw_underscore)) {
      // The inserted `_` takes the span of the `impl` keyword, so a message about it points at the
      // type the user wrote.
      EXPECT_EQ(s.map.text(tok.span), "impl");
    }
  }
  return to_string(out.tokens());
}

TEST(EraseImplTrait, EveryImplTraitBecomesInferred) {
  EXPECT_EQ(erased("impl Future<Output = u8>"), "_");
  EXPECT_EQ(erased("Result<impl Display, Error>"), "Result < _ , Error >");
  EXPECT_EQ(erased("(impl Iterator<Item = u8>, u8)"), "(_ , u8)");
  EXPECT_EQ(erased("&'a impl Trait"), "& 'a _");
  EXPECT_EQ(erased("Option<Vec<impl Sized>>"), "Option < Vec < _ >>");
  EXPECT_EQ(erased("Vec<u8>"), "Vec < u8 >");
  EXPECT_EQ(erased("!"), "!");
  // The outer `impl` is replaced as a whole, so the one nested in its bounds disappears with it.
  EXPECT_EQ(erased("impl Iterator<Item = impl Sized>"), "_");
  // Erasure also reaches the arguments and results of `Fn` bounds and function pointers, the self
  // type of a qualified path, array elements and associated type bounds.
  EXPECT_EQ(erased("Box<dyn Fn(impl A) -> impl B>"), "Box < dyn Fn (_) -> _ >");
  EXPECT_EQ(erased("<impl A as B>::C"), "< _ as B >:: C");
  EXPECT_EQ(erased("[impl A; 2]"), "[_ ; 2]");
  EXPECT_EQ(erased("fn(impl A) -> impl B"), "fn (_) -> _");
  EXPECT_EQ(erased("Foo<Item: Into<impl A>>"), "Foo < Item : Into < _ >>");
}

}  // namespace
}  // namespace quillow
