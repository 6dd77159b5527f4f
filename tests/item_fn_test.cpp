// The function item model: the lenient parse, the conversion from a strict parse, and the
// messages of the lenient parse.
#include "src/expand/item_fn.h"

#include <gtest/gtest.h>

#include "syntax/tree/parse.h"
#include "tests/support/fixture.h"

namespace quillow {
namespace {

using testing::at;
using testing::call_site;
using testing::Fixture;

// Prints the attributes in order with " | " between them, so `#[a]` and `#[b]` give "# [a] | #
// [b]" and an empty list gives "".
std::string joined(const std::vector<NodeRef>& attrs) {
  std::string s;
  for (NodeRef a : attrs) s += (s.empty() ? "" : " | ") + to_string(a.tokens());
  return s;
}

// The pieces of a parsed function as printed text, which carries no spans; the tests check
// `brace_span` separately.
struct Parts {
  std::string outer, inner, vis, sig, body;
};

Parts parts_of(const MaybeItemFn& f) {
  return Parts{joined(f.outer_attributes), joined(f.inner_attributes),
               to_string(f.visibility.tokens()), to_string(f.signature.tokens()),
               to_string(f.body_tokens)};
}

// The strict record refers into `tree`, which must outlive it.
MaybeItemFn strict(Syntax& tree, const TokenStream& tokens) {
  Result<Syntax> item = parse_fn_item(tokens);
  EXPECT_TRUE(item.ok()) << (item.ok() ? "" : item.error().text());
  // The failure is already recorded above; the empty record lets the caller go on, and its text
  // comparisons then fail as well.
  if (!item.ok()) return MaybeItemFn{};
  // The tree moves to the caller before the record is built, because `item` ends with this
  // function and the record would otherwise refer into it.
  tree = std::move(item).value();
  return maybe_item_fn_from(tree.root());
}

TEST(MaybeItemFn, BothWaysSplitAttributesAndKeepTheBody) {
  SymbolScope scope;
  Fixture fx;
  TokenStream tokens = fx.lex(
      "#[a] /// doc\n #[b] pub(crate) async unsafe fn f<T: Copy>(x: T) -> T where T: Send "
      "{ #![allow(x)] let y = x; y }");
  for (bool lenient : {true, false}) {
    // Declared before `f` so that it is destroyed after it; the lenient round leaves it unused.
    Syntax tree;
    Result<MaybeItemFn> f = lenient ? parse_maybe_item_fn(tokens) : strict(tree, tokens);
    ASSERT_TRUE(f.ok());
    Parts p = parts_of(*f);
    EXPECT_EQ(p.outer, "# [a] | # [doc = \" doc\"] | # [b]");
    EXPECT_EQ(p.vis, "pub (crate)");
    EXPECT_EQ(p.sig, "async unsafe fn f < T : Copy > (x : T) -> T where T : Send");
    // Strictly parsed, the inner attribute leaves the body; leniently it stays in it.
    EXPECT_EQ(p.inner, lenient ? "" : "#! [allow (x)]");
    EXPECT_EQ(p.body, lenient ? "#! [allow (x)] let y = x ; y" : "let y = x ; y");
    // The span covers the braces and everything between them, so it shows the inner attribute even
    // when the strict parse has taken that out of the body.
    EXPECT_EQ(fx.text(f->brace_span), "{ #![allow(x)] let y = x; y }");
  }
}

TEST(MaybeItemFn, EmptyBodyAndNoAttributes) {
  SymbolScope scope;
  Fixture fx;
  Result<MaybeItemFn> f = parse_maybe_item_fn(fx.lex("fn f() {}"));
  ASSERT_TRUE(f.ok());
  EXPECT_TRUE(f->outer_attributes.empty());
  EXPECT_TRUE(f->inner_attributes.empty());
  // The body is what stands between the braces, hence empty here although `brace_span` still
  // covers `{}`.
  EXPECT_TRUE(f->body_tokens.empty());
  EXPECT_TRUE(f->visibility.tokens().empty());
  EXPECT_EQ(fx.text(f->brace_span), "{}");
}

TEST(MaybeItemFn, LenientParseKeepsABodyThatDoesNotParse) {
  // The second may be a trait's function of the 2015 edition, with a parameter of a bare type.
  for (const char* src : {"fn f() { let = ; }", "fn f(&self, u8) { let = ; }"}) {
    SymbolScope scope;
    Fixture fx;
    TokenStream tokens = fx.lex(src);
    // Shows that the strict parse really rejects the source; otherwise the lenient result would
    // prove nothing about broken bodies.
    EXPECT_FALSE(parse_fn_item(tokens).ok()) << src;
    Result<MaybeItemFn> f = parse_maybe_item_fn(tokens);
    ASSERT_TRUE(f.ok()) << src;
    const Token* body = nullptr;
    // The loop ends on the last top-level tree, which is the brace group of the body.
    for (const Token& tree : tokens.slice()) body = &tree;
    EXPECT_TRUE(same_tokens_and_spans(f->body_tokens, TokenSlice::content(body))) << src;
  }
}

TEST(MaybeItemFn, LenientParseErrors) {
  struct Row {
    const char* source;
    const char* message;
    testing::Place place;
  };
  // Input that ends too early has no token to point at, so that error falls on the call site. In
  // the last row the first `{}` is the body, and the error belongs to the second.
  const Row rows[] = {
      {"struct S;", "expected `fn`", at("struct")},
      {"fn f();", "expected curly braces", at(";")},
      {"extern 1 fn f() {}", "expected `fn`", at("1")},
      {"fn f()", "unexpected end of input, expected curly braces", call_site()},
      {"fn f() {} x", "unexpected token", at("x")},
      {"fn f() {} {}", "unexpected token", at("{}", 1)},
  };
  for (const Row& r : rows) {
    SymbolScope scope;
    Fixture fx;
    EXPECT_TRUE(fx.error_is(parse_maybe_item_fn(fx.lex(r.source)), r.message, r.place)) << r.source;
  }
}

}  // namespace
}  // namespace quillow
