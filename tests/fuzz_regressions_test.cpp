// Inputs the fuzz targets under fuzz/ once failed on, run through the same checks
// (tests/support/fuzz_checks.h), and the checks' own ability to see a broken stream.

#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bridge/flat.h"
#include "syntax/lexer.h"
#include "syntax/source_map.h"
#include "syntax/symbol.h"
#include "tests/support/fuzz_checks.h"

namespace quillow::testing {
namespace {

TEST(FuzzChecks, WellFormedStreamsPassAndBrokenOnesAreNamed) {
  SymbolScope scope;
  TokenStream inner;
  inner.ident("a", Span{1}).punct(',', Spacing::Alone, Span{2});
  TokenStream ok;
  ok.ident("f", Span{1}).group(Delimiter::Parenthesis, inner, Span{2}, Span{1}, Span{3});
  EXPECT_EQ(check_well_formed(ok, 4), "");
  EXPECT_EQ(check_well_formed(ok, 3), "unknown span at record 1");

  TokenStream past = ok;
  past.records_vector()[1].value = 3;  // claims one record more than the stream holds
  EXPECT_EQ(check_well_formed(past, 4), "group runs past its parent at record 1");

  TokenStream nested;
  size_t outer = nested.open_group(Delimiter::Brace, Span{1});
  nested.group(Delimiter::Bracket, inner, Span{1});
  nested.close_group(outer);
  nested.ident("after", Span{1});
  nested.records_vector()[1].value = 3;  // the inner group would swallow `after`
  EXPECT_EQ(check_well_formed(nested, 4), "group runs past its parent at record 1");

  TokenStream bad_delim = ok;
  bad_delim.records_vector()[1].sub = 4;
  EXPECT_EQ(check_well_formed(bad_delim, 4), "bad delimiter at record 1");
}

TEST(FuzzChecks, ExpandInputsSplitAtTheFirstMarker) {
  struct Case {
    std::string_view data, args, item;
  };
  const Case cases[] = {
      {"skip_all\xff"
       "fn f() {}",
       "skip_all", "fn f() {}"},
      {"a\n---\nfn f() {}\n---\n", "a\n", "fn f() {}\n---\n"},
      {"---\nfn f() {}", "", "fn f() {}"},
      {"a ---\nfn f() {}", "", "a ---\nfn f() {}"},
      {"a\n---", "a\n", ""},
      {"x\n---\n\xff"
       "y",
       "x\n---\n", "y"},
  };
  for (const Case& c : cases) {
    ExpandInput in = split_expand_input(c.data);
    EXPECT_EQ(in.args, c.args) << c.data;
    EXPECT_EQ(in.item, c.item) << c.data;
  }
}

TEST(FuzzChecks, SoundInputsPassEveryCheck) {
  const std::string_view text = "#[must_use] pub fn f<'a>(x: &'a u8) -> u8 { *x }";
  EXPECT_EQ(check_lex(text), "");
  EXPECT_EQ(check_parse(text), "");
  EXPECT_EQ(check_expand(std::string("skip(x), ret\n---\n") + std::string(text), true), "");
}

// Runs `check` on a thread with a 512 KiB stack and returns its result, so that a walk whose
// depth grows with the input fails at a modest input size in any build.
std::string on_small_stack(const std::function<std::string()>& check) {
  struct Job {
    const std::function<std::string()>* check;
    std::string result;
  } job{&check, {}};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 512 * 1024);
  pthread_t thread;
  auto run = [](void* p) -> void* {
    auto* j = static_cast<Job*>(p);
    j->result = (*j->check)();
    return nullptr;
  };
  int started = pthread_create(&thread, &attr, run, &job);
  pthread_attr_destroy(&attr);
  if (started != 0) return "could not start a thread";
  pthread_join(thread, nullptr);
  return job.result;
}

std::string nested(std::string_view open, std::string_view close, size_t depth) {
  std::string s;
  for (size_t i = 0; i < depth; ++i) s += open;
  for (size_t i = 0; i < depth; ++i) s += close;
  return s;
}

// Printing tokens walked group contents recursively, so deep nesting, which the lexer and the
// bridge accept, overflowed the stack.
TEST(FuzzRegressions, PrintingDeeplyNestedGroupsKeepsTheStack) {
  EXPECT_EQ(on_small_stack([] { return check_lex(nested("(", ")", 50000)); }), "");
  EXPECT_EQ(on_small_stack([] { return check_lex(nested("{[", "]}", 25000)); }), "");
}

std::string repeated(std::string_view head, std::string_view piece, size_t times,
                     std::string_view tail) {
  std::string s(head);
  for (size_t i = 0; i < times; ++i) s += piece;
  s += tail;
  return s;
}

// Postfix operators and left-associative binary operators are read in a loop, each one wrapping
// the expression so far in a new node, so a long chain is a tree as deep as the chain is long:
// every walk of the tree (printing the body on the strict path, copying, equality, the visitors)
// must cost heap, not stack.
TEST(FuzzRegressions, LongOperatorChainsAreDeepTreesThatWalkWithoutRecursion) {
  struct Chain {
    std::string_view head, piece, tail;
  };
  const Chain chains[] = {
      {"x", "?", ""},      {"x", ".await", ""}, {"x", ".a", ""},
      {"x", ".0", ""},     {"x", ".a()", ""},   {"x", "()", ""},
      {"x", "[0]", ""},    {"x", "+x", ""},     {"x", "||x", ""},
      {"x", " as u8", ""}, {"x", "..x", ""},    {"if let a = b", " && let a = b", " {}"},
  };
  for (const auto& [head, piece, tail] : chains) {
    std::string body =
        repeated("fn f() { " + std::string(head), piece, 20000, std::string(tail) + " }");
    EXPECT_EQ(on_small_stack([&] { return check_parse(body); }), "") << piece;
    EXPECT_EQ(on_small_stack([&] { return check_expand("---\n" + body, true); }), "") << piece;
  }
}

// Minimised inputs the targets reported, each with what was wrong.
TEST(FuzzRegressions, FoundInputsPassTheirChecks) {
  struct Found {
    std::string_view input, fault;
  };
  const Found expand_inputs[] = {
      // A custom field after `,?` reuses the joint comma before the field's name; the flag is
      // idle there and the check must not count it as a change of tokens.
      {"fields(r,?s=y)\xff"
       "fn h(){}",
       "a joint comma before an identifier"},
      // The return type `'a + Tr` is repeated as the fake return's generic argument, where a
      // lifetime followed by `+` starts a trait object, not a lifetime argument.
      {"\xff"
       "fn f() -> 'a + Tr { loop {} }",
       "a generic argument that starts with a lifetime and a plus"},
      // Parameters without patterns, which only a trait's functions may have: the function alone
      // is read as possibly a trait's, but its expansion is read back as a file's items.
      {"\xff"
       "pub fn patte(a, b) {}",
       "a free function with a trait's parameters without patterns"},
  };
  const Found lex_inputs[] = {
      // CR CR LF in the whitespace after a line continuation: read once it keeps a CR LF pair,
      // which the second reading folds; the value is the same.
      {"\"\\\n\r\r\n\"", "a CR LF pair left by folding CR CR LF"},
  };
  for (const Found& f : lex_inputs) EXPECT_EQ(check_lex(f.input), "") << f.fault;
  for (const Found& f : expand_inputs) EXPECT_EQ(check_expand(f.input, true), "") << f.fault;
  const Found bridge_inputs[] = {
      // The text mode, nothing changed: `0f` read as a float by the bridge but as an integer with
      // the suffix `f` by the lexer, so the guarded expansion differed from the direct one.
      {std::string_view("3\x02\0fas"
                        "fn f(){0f}",
                        16),
       "an integer with the suffix f"},
  };
  for (const Found& f : bridge_inputs)
    EXPECT_EQ(check_bridge(reinterpret_cast<const uint8_t*>(f.input.data()), f.input.size()), "")
        << f.fault;
  // A body just inside the parser's nesting limit parses; wrapped by the generated code it does
  // not, which is our parser's limit and no fault of the expansion.
  std::string near_limit = repeated("err\n---\nfn f() -> R { ", "-", 250, "x }");
  EXPECT_EQ(check_expand(near_limit, true), "");
}

// The bridge reads a literal's kind from its text, the lexer while it reads the text; both must
// say the same, or one input expands differently through the compiler and through the lexer.
TEST(FuzzRegressions, BridgeAndLexerAgreeOnLiteralKinds) {
  const std::string_view texts[] = {"0f",    "2f",    "1fx",  "2f32",   "1f64",   "3f16", "4f128",
                                    "1_f32", "1f32x", "0x1f", "0b1f32", "0o7f32", "1e3",  "1E5",
                                    "1.0",   "1.",    "1u8",  "1e_3",   "7i128",  "0xf32"};
  for (std::string_view text : texts) {
    SymbolScope scope;
    SourceMap map;
    Result<TokenStream> lexed = lex(map, "literal.rs", std::string(text));
    ASSERT_TRUE(lexed.ok()) << text;
    ASSERT_EQ(lexed->records(), 1u) << text;
    EXPECT_EQ(bridge::classify_literal(text), lexed->records_vector()[0].lit_kind()) << text;
  }
}

}  // namespace
}  // namespace quillow::testing
