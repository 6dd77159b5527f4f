// Parameter bindings and their recording, from the syntax of one parameter.
#include "src/expand/params.h"

#include <gtest/gtest.h>

#include "tests/support/parse_fixture.h"

namespace quillow {
namespace {

using testing::Source;

// `fn f(PARAM) {}` parsed, and its one parameter.
struct OneParam {
  // Members are built in declaration order, so the scope opens before `s` lexes and `r` parses the
  // tokens that `s` holds; destruction runs the other way. Reordering these three fields would
  // break that.
  SymbolScope scope;
  Source s;
  Result<Syntax> r;

  explicit OneParam(std::string_view param)
      : s("fn f(" + std::string(param) + ") {}"), r(parse_fn_item(s.tokens)) {}
  // Precondition: `r` holds a tree. It is dereferenced here without a test, so both callers return
  // the error text first when `one.r` is false.
  NodeRef param() const {
    return r->root().child(NodeKind::Signature).child(NodeKind::ParamList).child(NodeKind::Param);
  }
};

// "name:D name:X" for the bindings of the one parameter of `fn f(PARAM) {}`, D for Direct and X
// for DebugFormatted, in order.
std::string bindings(std::string_view param) {
  OneParam one(param);
  if (!one.r) return "error: " + one.r.error().text();
  const Source& s = one.s;
  NodeRef p = one.param();
  std::string out;
  // The record type is worked out once, from the parameter's whole type, and handed to param_names
  // with the pattern. Both names in `(a, b): (u8, u8)` get X because the tuple is not a direct
  // type, while the `x` of `&x: &u32` gets D.
  for (const Binding& b :
       param_names(p.child(NodeCategory::Pat), parse_from_ty(p.child(NodeCategory::Type)))) {
    if (!out.empty()) out += ' ';
    out += ident_text(b.ident);
    out += b.record_type == RecordType::Direct ? ":D" : ":X";
    // The identifier is the pattern's own token, span included.
    EXPECT_EQ(s.map.text(b.ident.span), ident_text(b.ident));
  }
  return out;
}

// References are looked through and generic arguments ignored, and then only the spelling of the
// last path segment counts: `my::own::String` and `<T as Tr>::usize` are Direct whatever they
// resolve to. The raw `r#u8` and the parenthesized `(u8)` do not match.
TEST(ParseFromTy, DirectTypesByLastSegmentText) {
  struct Case {
    const char* param;
    const char* want;
  } cases[] = {
      {"x: u8", "x:D"},
      {"s: &str", "s:D"},
      {"s: &&mut String", "s:D"},
      {"s: &'a String", "s:D"},
      {"n: std::num::NonZeroU64", "n:D"},
      {"v: core::primitive::u128", "v:D"},
      {"w: Wrapping<Foo>", "w:D"},
      {"b: bool", "b:D"},
      {"f: ::core::primitive::f64", "f:D"},
      {"q: <T as Tr>::usize", "q:D"},
      {"s: my::own::String", "s:D"},
      {"c: char", "c:X"},
      {"o: Option<u8>", "o:X"},
      {"b: Box<str>", "b:X"},
      {"v: &[u8]", "v:X"},
      {"t: (u8, u8)", "t:X"},
      {"a: [u8; 4]", "a:X"},
      {"s: Self", "s:X"},
      {"r: r#u8", "r:X"},
      {"p: *const u8", "p:X"},
      {"i: impl Into<u8>", "i:X"},
      {"d: dyn Fn()", "d:X"},
      {"g: (u8)", "g:X"},
      {"u: !", "u:X"},
      {"m: m!(u8)", "m:X"},
      {"f: fn() -> u8", "f:X"},
      {"n: Nonzerou8", "n:X"},
  };
  for (const Case& c : cases) EXPECT_EQ(bindings(c.param), c.want) << c.param;
}

// An empty result means that nothing is recorded, as for `_`, slice patterns and alternatives.
// Names can also be left out of a longer list: `whole @ Point { x, .. }` gives only `whole`, and
// `box y` gives nothing. A bare `CONST` counts as a binding, since syntax alone cannot tell it
// from a constant.
TEST(ParamNames, PatternsBindInSourceOrder) {
  struct Case {
    const char* param;
    const char* want;
  } cases[] = {
      {"mut count: usize", "count:D"},
      {"ref x: u8", "x:D"},
      {"ref mut x: u8", "x:D"},
      {"_: u8", ""},
      {"_x: u8", "_x:D"},
      {"&x: &u32", "x:D"},
      {"&mut x: &mut u32", "x:D"},
      {"(a, b): (u8, u8)", "a:X b:X"},
      {"Point { x, y: (a, b), .. }: Point", "x:X a:X b:X"},
      {"P { ref mut x, box y, mut z }: P", "x:X z:X"},
      {"Wrapper(inner): Wrapper", "inner:X"},
      {"&(a, b): &(u8, u8)", "a:X b:X"},
      {"[first, second]: [u8; 2]", ""},
      {"(Ok(v) | Err(v)): Result<u8, u8>", ""},
      {"whole @ Point { x, .. }: Point", "whole:X"},
      {"n @ 1..=9: u8", "n:D"},
      {"S { ref a, mut b, c: &d }: S", "a:X b:X d:X"},
      {"(a, (b, &c), ..): T", "a:X b:X c:X"},
      {"0..=9: u8", ""},
      {"CONST: u8", "CONST:D"},
      {"r#type: u8", "r#type:D"},
  };
  for (const Case& c : cases) EXPECT_EQ(bindings(c.param), c.want) << c.param;
}

// "derefs=N deep" (or without " deep") for the one parameter of `fn f(PARAM) {}`.
std::string recording(const std::string& param) {
  OneParam one(param);
  if (!one.r) return "error: " + one.r.error().text();
  NodeRef p = one.param();
  ParamRecording rec = param_recording(p.child(NodeCategory::Pat), p.child(NodeCategory::Type));
  return "derefs=" + std::to_string(rec.derefs) + (rec.too_deep ? " deep" : "");
}

std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// One reference is kept, so 300 of them give 299 derefs. Depth is counted after that: `v: &&` with
// 98 `Vec<` drops one reference, leaving 1 + 98 + the `u8` = 100 levels, which fits. With the
// pattern `&v` nothing is dropped, and the 101 levels are too deep.
TEST(ParamRecording, DereferencesNamesAndFindsTypesTooDeep) {
  struct Case {
    std::string param;
    const char* want;
  } cases[] = {
      {"x: u8", "derefs=0"},
      {"x: &u8", "derefs=0"},
      {"x: &&u8", "derefs=1"},
      {"mut x: &mut &'a mut Vec<u8>", "derefs=1"},
      {"x: " + repeat("&", 300) + "str", "derefs=299"},
      // Only a name bound by value stands for the whole referenced value.
      {"ref x: &&u8", "derefs=0"},
      {"&x: &&u8", "derefs=0"},
      {"x @ _: &&u8", "derefs=0"},
      {"(a, b): &&(u8, u8)", "derefs=0"},
      // Types nested past 100 levels, references kept included.
      {"t: " + repeat("(", 99) + "u8" + repeat(",)", 99), "derefs=0"},
      {"t: " + repeat("(", 101) + "u8" + repeat(",)", 101), "derefs=0 deep"},
      {"v: " + repeat("Vec<", 101) + "u8" + repeat(">", 101), "derefs=0 deep"},
      {"v: &&" + repeat("Vec<", 98) + "u8" + repeat(">", 98), "derefs=1"},
      {"&v: &&" + repeat("Vec<", 98) + "u8" + repeat(">", 98), "derefs=0 deep"},
      {"(a,): " + repeat("&", 150) + "(u8,)", "derefs=0 deep"},
  };
  for (const Case& c : cases) EXPECT_EQ(recording(c.param), c.want) << c.param;
}

}  // namespace
}  // namespace quillow
