// Bounded resources: nesting as deep as the compiler's own parser reads parses and expands,
// deeper nesting is an error value, never a stack overflow, and parse time grows linearly with
// the input.
#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <functional>

#include "src/attr/instrument_args.h"
#include "src/expand/visitors.h"
#include "src/lib/instrument.h"
#include "syntax/lexer.h"
#include "syntax/tree/parse.h"
#include "tests/support/parse_fixture.h"

namespace quillow {
namespace {

using testing::Source;

std::string repeat(std::string_view s, size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

std::string nested(std::string_view open, std::string_view inner, std::string_view close,
                   size_t depth) {
  return "fn f() { let x = " + repeat(open, depth) + std::string(inner) + repeat(close, depth) +
         "; }";
}

// Runs `f` on a thread with a 2 MiB stack, the most the compiler's thread is assumed to give
// the macro.
void on_small_stack(std::function<void()> f) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 2 << 20);
  pthread_t thread;
  auto body = [](void* arg) -> void* {
    (*static_cast<std::function<void()>*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, body, &f), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

// The message, or "ok". Lexing happens here; the parse runs on the small stack.
std::string outcome(const std::string& src) {
  SymbolScope scope;
  Source s(src);
  std::string out;
  on_small_stack([&] {
    Result<Syntax> r = parse_fn_item(s.tokens);
    out = r ? "ok" : r.error().text();
    if (!r) return;
    out += testing::check_invariants(r->root(), s.tokens);
    IdentAndTypesRenamer renamer;
    renamer.ident_replacements.emplace_back(Token::ident(intern("a"), Span{}),
                                            Token::ident(intern("b"), Span{}));
    renamer.visit_root(*r);
    ImplTraitEraser eraser;
    eraser.visit_root(*r);
  });
  return out;
}

// Nesting past the parser's limit of 2^17 levels, beyond what the compiler reads, is an error.
TEST(ParserLimits, ALimitBeyondTheCompilersIsAnError) {
  const size_t kDeep = 150000;
  const std::string cases[] = {
      nested("(", "1", ")", kDeep),
      nested("[", "1", "]", kDeep),
      nested("{", "1", "}", kDeep),
      nested("-", "1", "", kDeep),
      nested("!", "1", "", kDeep),
      nested("&", "1", "", kDeep),
      nested("*", "1", "", kDeep),
      nested("|x| ", "1", "", kDeep),
      nested("if a { ", "1", " } else { 2 }", kDeep),
      "fn f() { let x: " + repeat("Vec<", kDeep) + "u8" + repeat(">", kDeep) + " = 1; }",
      "fn f() { let x: " + repeat("&", kDeep) + "u8 = 1; }",
      "fn f() { let " + repeat("(", kDeep) + "x" + repeat(")", kDeep) + " = 1; }",
      "fn f() { let " + repeat("&", kDeep) + "x = 1; }",
      "fn f() { " + repeat("mod m { ", kDeep) + repeat("}", kDeep) + " }",
      "fn f() { a = " + repeat("b = ", kDeep) + "c; }",
      "fn f() { m!" + repeat("(", kDeep) + repeat(")", kDeep) + "; }",
  };
  for (const std::string& src : cases) {
    std::string got = outcome(src);
    // Macro arguments are not parsed, so any depth is fine there.
    if (src.find("m!") != std::string::npos)
      EXPECT_EQ(got, "ok");
    else
      EXPECT_EQ(got, "nesting is too deep to parse") << src.substr(0, 40);
  }
}

// Long chains of operators and method calls are loops in the parser but deep trees: printing,
// copying, comparing and visiting them must not recurse per level either.
TEST(ParserLimits, LongChainsParseAndEveryTreeOperationCopesWithTheirDepth) {
  const size_t kLong = 100000;
  for (const std::string& src : {"fn f() { let x = 1" + repeat(" + 1", kLong) + "; }",
                                 "fn f() { let x = a" + repeat(".b()", kLong) + "; }",
                                 "fn f() { let x = a" + repeat("?", kLong) + "; }",
                                 "fn f() { let x = a" + repeat("[0]", kLong) + "; }",
                                 "fn f() { let x = a" + repeat(" as u8", kLong) + "; }"})
    EXPECT_EQ(outcome(src), "ok") << src.substr(0, 40);
}

// The deepest nesting of each kind that rustc's parser reads at its default stack (measured with
// `rustc +nightly -Zparse-crate-root-only`; one more level of some of these overflows it) takes
// the strict path and expands, all on a 2 MiB stack.
TEST(ParserLimits, AsDeepAsTheCompilersParserReadsExpands) {
  struct Case {
    std::string_view before, open, inner, close, after;
    size_t depth;
  } cases[] = {
      {"fn f(x: ", "Vec<", "u8", ">", ") {}", 40000},
      {"fn f() { g::<", "Vec<", "u8", ">", ">(); }", 40000},
      {"fn f(x: ", "Box<dyn Fn() -> ", "u8", ">", ") {}", 22000},
      {"fn f(x: ", "(", "u8,", ")", ") {}", 11000},
      {"fn f(x: ", "[", "u8", "]", ") {}", 11000},
      {"fn f() { ", "g(", "", ")", "; }", 11000},
      {"fn f(x: ", "&", "u8", "", ") {}", 3300},
      {"fn f(", "&", "x", "", ": u8) {}", 3300},
      {"fn f(", "(", "x", ")", ": u8) {}", 2600},
      {"fn f() -> bool { ", "!", "true", "", " }", 5800},
      {"fn f() { use ", "a::{", "b", "}", "; }", 6600},
      {"fn f() { a = ", "b = ", "c", "", "; }", 2800},
      {"fn f() { ", "mod m { ", "", "}", " }", 2500},
      {"fn f() -> ", "fn() -> ", "u8", "", " { g }", 2300},
      {"fn f() -> ", "impl Fn() -> ", "u8", "", " { g }", 1200},
      {"fn f() -> u8 { ", "(", "1", ")", " }", 990},
      {"fn f() -> u8 { ", "{", "1", "}", " }", 720},
      {"fn f() { ", "if a { ", "1", " } else { 2 }", " }", 670},
      {"fn f() { ", "match x { _ => ", "1", " }", " }", 790},
      {"fn f() { let x = ", "|x| ", "1", "", "; }", 990},
      {"fn f() { let x = ", "S { a: ", "1", " }", "; }", 820},
  };
  for (const Case& c : cases) {
    std::string src = std::string(c.before) + repeat(c.open, c.depth) + std::string(c.inner) +
                      repeat(c.close, c.depth) + std::string(c.after);
    SymbolScope scope;
    Source s(src);
    std::string got;
    on_small_stack([&] {
      Result<TokenStream> out = instrument_precise(InstrumentArgs(), s.tokens);
      got = out ? "" : out.error().text();
      if (out && to_string(*out).find("compile_error") != std::string::npos) got = "an error";
    });
    EXPECT_EQ(got, "") << src.substr(0, 60);
  }
}

TEST(ParserLimits, ModerateNestingParses) {
  // A trait's parameter of a bare type, in whose type a block holds a trait with another such
  // parameter, 40 times: a reading that tried the type and then the pattern would take 2^40
  // times as long.
  std::string bare_type_params = "u8";
  for (int i = 0; i < 40; ++i)
    bare_type_params = "[u8; { trait T { fn f(" + bare_type_params + ", u8); } 1 }]";
  for (const std::string& src :
       {nested("(", "1", ")", 60), nested("{", "1", "}", 60), nested("-", "1", "", 100),
        "fn f() { let x: " + repeat("Vec<", 60) + "u8" + repeat(">", 60) + " = 1; }",
        "fn f(&self, " + bare_type_params + ") {}"})
    EXPECT_EQ(outcome(src), "ok") << src.substr(0, 40);
}

// Parses `src` and returns the seconds it took.
double parse_seconds(const std::string& src) {
  SymbolScope scope;
  Source s(src);
  auto start = std::chrono::steady_clock::now();
  Result<Syntax> r = parse_file(s.tokens);
  auto end = std::chrono::steady_clock::now();
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().text());
  return std::chrono::duration<double>(end - start).count();
}

// Inputs of about 1 MB and 4 MB of long and nested constructs: if parsing backtracked, four times
// the input would take far more than four times as long.
TEST(ParserLimits, ParseTimeGrowsLinearly) {
  const std::string unit =
      "fn f<T: Clone + Iterator<Item = Vec<(u8, [u8; 4])>>>(x: &mut T) -> Option<u8> where T: Copy "
      "{ let a = ((((1 + 2) * 3 - 4) / 5) % 6) as u64; if let Some(y) = x.next() && a > 1 "
      "{ match y { 0..=9 | 11 => {} S { a, .. } => a.b(|c| c + 1)?.await?, _ => return None } } "
      "'l: loop { break 'l; } S { a: 1, ..s }; v[0][1].f::<u8>(); }\n";
  std::string small = repeat(unit, 1 << 12);  // about 1.3 MB
  std::string large = repeat(unit, 1 << 14);
  double t1 = parse_seconds(small);
  double t4 = parse_seconds(large);
  EXPECT_LT(t4, 10 * t1 + 0.05) << t1 << " s for 1x, " << t4 << " s for 4x";
}

}  // namespace
}  // namespace quillow
