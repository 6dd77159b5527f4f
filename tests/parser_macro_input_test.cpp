// Functions as `macro_rules!` hands them over: `$crate` as an identifier that starts paths, and
// captured fragments inside invisible groups (written `$[ ... ]` here). Each must parse strictly
// and expand without a compile error, its tokens coming back with their spans.
#include <gtest/gtest.h>

#include "src/attr/instrument_args.h"
#include "src/lib/instrument.h"
#include "tests/support/parse_fixture.h"

namespace quillow {
namespace {

using testing::check_invariants;
using testing::none_groups;
using testing::Source;

// The strict parse of `item`, with its invariants checked; the error text when it fails.
std::string strict_problem(TokenSlice item) {
  Result<Syntax> r = parse_fn_item(item);
  if (!r) return r.error().text();
  return check_invariants(r->root(), item);
}

// The strict expansion of `args` and `item`, or the reason there is none.
Result<TokenStream> expand_strictly(TokenSlice args, TokenSlice item) {
  Result<InstrumentArgs> a = parse_instrument_args(args);
  if (!a) return std::move(a).error();
  return instrument_precise(std::move(a).value(), item);
}

TEST(MacroInput, DollarCrateLexesAsOneIdentifier) {
  SymbolScope scope;
  Source s("$crate::f &$crate $ crate $crates");
  const std::vector<Token>& t = s.tokens.records_vector();
  ASSERT_EQ(t.size(), 10u);
  EXPECT_TRUE(t[0].is_ident(sym::kw_dollar_crate));
  EXPECT_TRUE(t[4].is_punct('&'));
  EXPECT_EQ(t[4].spacing(), Spacing::Alone);  // an identifier follows, as for `&x`
  EXPECT_TRUE(t[5].is_ident(sym::kw_dollar_crate));
  EXPECT_TRUE(t[6].is_punct('$'));  // apart, or longer, it is no `$crate`
  EXPECT_TRUE(t[7].is_ident(sym::kw_crate));
  EXPECT_TRUE(t[8].is_punct('$'));
  EXPECT_EQ(t[9].symbol().text(), "crates");
}

TEST(MacroInput, DollarCrateStandsWhereverAPathMay) {
  struct Case {
    const char* args;
    const char* item;
  } cases[] = {
      {"", "fn f() { $crate::helper(); }"},
      {"", "fn f(t: $crate::T) {}"},
      {"", "fn f() -> $crate::Unit { $crate::Unit }"},
      {"", "fn f<T: $crate::Tr>(v: Vec<$crate::T>) where T: $crate::Tr<$crate::A> {}"},
      {"", "fn f(x: <T as $crate::Tr>::Out) -> impl $crate::Tr { x }"},
      {"", "fn f(x: $crate::E) { match x { $crate::E::A => {} $crate::E::B(..) => {} } }"},
      {"", "fn f() { let $crate::S { a } = $crate::S { a: 1 }; $crate::m!(a); }"},
      {"", "fn f() { use $crate::x; use $crate::{a, b as c}; $crate::m! { } }"},
      {"", "#[$crate::attr] pub(in $crate::m) fn f() { #[$crate::a(x)] let _ = 1; }"},
      {"", "fn f() { struct S(pub(in $crate::m) u8); impl $crate::Tr for S {} }"},
      {"level = $crate::LVL", "fn f() {}"},
      {"fields(x = $crate::f(), y = %$crate::g)", "fn f() {}"},
      {"parent = $crate::root(), follows_from = $crate::causes()", "fn f() {}"},
  };
  for (const Case& c : cases) {
    SymbolScope scope;
    Source args(c.args), item(c.item);
    EXPECT_EQ(strict_problem(item.tokens), "") << c.item;
    Result<TokenStream> out = expand_strictly(args.tokens, item.tokens);
    ASSERT_TRUE(out.ok()) << c.args << " / " << c.item << ": " << out.error().text();
    // Every `$crate` written comes back, at its own span.
    size_t written = 0, back = 0;
    for (const TokenStream* in : {&args.tokens, &item.tokens})
      for (const Token& t : in->records_vector()) written += t.is_ident(sym::kw_dollar_crate);
    for (const Token& t : out->records_vector()) {
      if (!t.is_ident(sym::kw_dollar_crate)) continue;
      ++back;
      EXPECT_NE(t.span, Span::call_site()) << c.item;
    }
    EXPECT_GE(back, written) << c.args << " / " << c.item;
  }
}

// Captured fragments, each kind where rustc accepts it. `$[...]` is an invisible group.
TEST(MacroInput, FragmentsInInvisibleGroupsParseStrictly) {
  const char* cases[] = {
      // lifetime
      "fn g<$['a], $['b]: $['a], T: $['a] + Clone>(s: &$['a] str, t: &$['b] mut T) -> &$['a] str "
      "where $['b]: $['a], T: $['a] { s }",
      "fn g(&$['a] self, x: Foo<$['a], u8>, y: Box<dyn Tr + $['a]>) -> impl Tr + $['a] { x }",
      "fn g() { $['outer]: loop { break $['outer]; } $['b]: for _ in x { continue $['b]; } }",
      "fn g(f: for<$['a]> fn(&$['a] u8)) { $['l]: { break $['l] 1; } }",
      // path
      "fn g<T: $[Clone] + $[std::fmt::Debug]>(x: impl $[Clone], y: &dyn $[Tr]) where T: $[Tr] {}",
      "fn g() { let $[Wrap](v) = $[Wrap](x); if let $[E::A](a) | $[E::B](a) = e {} }",
      R"(#[$[inline]] #[$[doc] = "text"] #[$[cfg](test)] fn g() {})",
      // ty
      "fn g<T: Tr<$[u8]>, const N: $[usize]>(x: $[Vec<u8>], y: &$[str]) -> $[u8] where $[u8]: "
      "Copy { x as $[u8]; <$[u8]>::default(); <$[u8] as Tr>::f(); Vec::<$[u8]>::new() }",
      // pat, pat_param
      "fn g($[(a, b)]: (u8, u8)) { let $[x] = 1; match x { $[1 | 2] => {} $[3]..=$[4] => {} "
      "$[_] if true => {} } let f = |$[y]: u8| y; }",
      // expr
      "fn g() -> [u8; $[2 + 1]] { let x = $[1 + 2] * 3; if $[x > 1] {} match $[x] { _ => $[{ 0 "
      "}] } $[x].f(); $[x]?; [$[1]; $[3]] }",
      "fn g() { $[{ 1 }] $[if a { 1 } else { 2 }] let y = 1; }",
      // literal
      R"(extern $["C"] fn g(x: Foo<$[3]>) -> Foo<$[-1]> { match x { $[1]..=$[9] => {} _ => {} } })",
      R"(fn g() { let t: extern $["C"] fn() = h; extern $["C"] { fn h(); } })",
      "fn g<const N: usize = $[3]>() { let a = [0u8; $[4]]; }",
      // block
      "fn g() $[{ 1 }]",
      "fn g() { if c $[{}] else $[{}] while c $[{}] for x in y $[{}] loop $[{}] let a = unsafe "
      "$[{ 1 }]; let b = async $[{ 2 }]; let c = const $[{ 3 }]; 'l: $[{}] }",
      // stmt, item, meta, vis
      "fn g() { $[let x = 1]; $[x + 1]; $[fn h() {}] $[struct S;] }",
      "fn g() { $[pub] fn h() {} $[] struct S($[pub(crate)] u8); impl S { $[pub] fn f() {} } }",
  };
  for (const char* src : cases) {
    SymbolScope scope;
    Source s(src);
    TokenStream t = none_groups(s.tokens);
    EXPECT_EQ(strict_problem(t), "") << src;
  }
}

// Captured fragments among the attribute's arguments.
TEST(MacroInput, FragmentsInTheArgumentsExpand) {
  struct Case {
    const char* args;
    const char* shows;  // a piece of the expansion that the arguments make
  } cases[] = {
      {R"(name = $["span"], target = $["a::b"], level = $["debug"])",
       R"(target : "a::b" , :: quillow :: Level :: DEBUG , "span")"},
      {R"(level = $[2], err(level = $["warn"]), ret(level = $[Level::INFO]))",
       "event ! (target : :: core :: module_path ! () , :: quillow :: Level :: WARN"},
      {R"(level = $[quillow::Level::WARN], fields(x = $[1 + 2], y = %$[a.b], z = ?$[c]))",
       "y = % a . b"},
      {R"(parent = $[None], follows_from = $[[a.id()]])",
       "parent : :: quillow :: __private :: parent_id (& (None))"},
  };
  for (const Case& c : cases) {
    SymbolScope scope;
    Source a(c.args), item("fn f(a: u8) -> Result<u8, u8> { Ok(a) }");
    TokenStream t = none_groups(a.tokens);
    Result<TokenStream> out = expand_strictly(t, item.tokens);
    ASSERT_TRUE(out.ok()) << c.args << ": " << out.error().text();
    std::string text = to_string(*out);
    EXPECT_EQ(text.find("compile_error"), std::string::npos) << c.args;
    EXPECT_NE(text.find(c.shows), std::string::npos) << c.args << "\n" << text;
  }
}

// It is no name (as a pattern it is a path, like `crate`).
TEST(MacroInput, DollarCrateNamesNothing) {
  for (const char* item : {"fn $crate() {}", "fn f<$crate>() {}"}) {
    SymbolScope scope;
    Source s(item);
    EXPECT_NE(strict_problem(s.tokens), "") << item;
  }
}

}  // namespace
}  // namespace quillow
