// The rewriting of functions that only build and return a future, seen through the attribute's
// entry: which path claims a function, and the spans of what the rewriting writes.
#include <gtest/gtest.h>

#include "src/lib/instrument.h"
#include "tests/support/fixture.h"

namespace quillow {
namespace {

using testing::at;
using testing::call_site;
using testing::Fixture;

const Token* find_ident(const TokenStream& out, std::string_view text, int nth = 0) {
  for (const Token& t : out.records_vector())
    if (t.is_ident() && ident_text(t) == text && nth-- == 0) return &t;
  return nullptr;
}

const Token* find_group(const TokenStream& out, Delimiter d, int nth = 0) {
  for (const Token& t : out.records_vector())
    if (t.is_group(d) && nth-- == 0) return &t;
  return nullptr;
}

// Written tokens carry the call site; the outer function's pieces, the boxing call as written
// (callee, parentheses, further arguments), the block's attributes and the body keep their own
// spans.
TEST(GenAsync, SpansOfTheRebuiltBoxedBlock) {
  SymbolScope scope;
  Fixture fx;
  TokenStream out = instrument(
      fx.lex(""), fx.lex("pub fn f(x: u8) -> P { let a = 1; Box::pin(#[inline] async { x }) }"));
  std::string text = to_string(out);
  EXPECT_TRUE(
      text.starts_with("pub fn f (x : u8) -> P {let a = 1 ; Box :: pin "
                       "(# [inline] async move {# [allow (clippy :: "
                       "used_underscore_binding)] let __quillow_attr_span"))
      << text;
  EXPECT_TRUE(fx.span_is(find_ident(out, "pub")->span, at("pub")));
  EXPECT_TRUE(fx.span_is(find_ident(out, "a")->span, at("a")));
  EXPECT_TRUE(fx.span_is(find_group(out, Delimiter::Brace, 0)->span, call_site()));
  for (const char* written : {"Box", "pin"})
    EXPECT_TRUE(fx.span_is(find_ident(out, written)->span, at(written))) << written;
  for (const char* generated : {"async", "move"})
    EXPECT_TRUE(fx.span_is(find_ident(out, generated)->span, call_site())) << generated;
  EXPECT_TRUE(fx.span_is(find_ident(out, "inline")->span, at("inline")));
  EXPECT_TRUE(
      fx.span_is(find_group(out, Delimiter::Parenthesis, 1)->span, at("(#[inline] async { x })")));
  // The rebuilt block's braces, then the body's own braces, which the future is made of.
  EXPECT_TRUE(fx.span_is(find_group(out, Delimiter::Brace, 1)->span, call_site()));
  const Token* future = find_ident(out, "__quillow_instrument_future");
  ASSERT_NE(future, nullptr);
  const Token* body = nullptr;
  for (const Token* t = future; !body; ++t)
    if (t->is_group(Delimiter::Brace)) body = t;
  EXPECT_TRUE(fx.span_is(body->span, at("{ x }")));
}

// A boxing call is only known to end in `Box::pin`: the callee as written, with any further
// arguments, stays, since another function of that name may return another type.
TEST(GenAsync, TheBoxingCallStaysAsWritten) {
  SymbolScope scope;
  Fixture fx;
  struct Row {
    const char* tail;
    const char* starts;
  } rows[] = {
      {"JobBox::pin(async { x })", "JobBox :: pin (async move {"},
      {"::std::boxed::Box::<_>::pin(async { x });",
       ":: std :: boxed :: Box ::< _ >:: pin (async move {"},
      {"Named::Box::pin(async { x }, \"job\", 2)", "Named :: Box :: pin (async move {"},
  };
  for (const Row& r : rows) {
    std::string item = std::string("fn f(x: u8) -> J { ") + r.tail + " }";
    std::string text = to_string(instrument(fx.lex(""), fx.lex(item)));
    std::string body = text.substr(text.find('{') + 1);
    EXPECT_TRUE(body.starts_with(r.starts)) << text;
    EXPECT_NE(text.find("__quillow_instrument_future"), std::string::npos) << text;
  }
  std::string named = to_string(instrument(
      fx.lex(""), fx.lex("fn f(x: u8) -> J { Named::Box::pin(async { x }, \"job\", 2) }")));
  EXPECT_TRUE(named.ends_with("} , \"job\" , 2)}")) << named;
  std::string discarded =
      to_string(instrument(fx.lex(""), fx.lex("fn f(x: u8) { Box::pin(async { x }); }")));
  EXPECT_TRUE(discarded.ends_with(") ;}")) << discarded;
}

// The dispatch runs on the strict path only; the rewritten block gets no warnings, while the
// inner function, which is wrapped like any function, carries them.
TEST(GenAsync, WhichPathAndWhatWarnings) {
  SymbolScope scope;
  Fixture fx;
  std::string lenient =
      to_string(instrument(fx.lex(""), fx.lex("fn f() { Box::pin(async move { 1 + }) }")));
  EXPECT_NE(lenient.find("__quillow_attr_guard"), std::string::npos) << lenient;
  EXPECT_EQ(lenient.find(":: std :: boxed"), std::string::npos) << lenient;

  std::string block =
      to_string(instrument(fx.lex("unknown"), fx.lex("fn f() { Box::pin(async move {}) }")));
  EXPECT_EQ(block.find("QUILLOW_INSTRUMENT_WARNING"), std::string::npos) << block;
  std::string inner = to_string(
      instrument(fx.lex("unknown"), fx.lex("fn f() { async fn run() {} Box::pin(run()) }")));
  EXPECT_NE(inner.find("QUILLOW_INSTRUMENT_WARNING"), std::string::npos) << inner;
  EXPECT_TRUE(inner.ends_with("Box :: pin (run ())}")) << inner;
}

// A `skip` of a missing parameter is reported inside the rebuilt block, at the skipped name,
// and the function is still emitted.
TEST(GenAsync, TheSkipErrorStaysInPlace) {
  SymbolScope scope;
  Fixture fx;
  TokenStream out = instrument(fx.lex("skip(missing)"), fx.lex("fn f(x: u8) { async move { x } }"));
  std::string text = to_string(out);
  EXPECT_TRUE(
      text.starts_with("fn f (x : u8) {async move {# [allow (clippy :: used_underscore_binding)] "
                       "let __quillow_attr_span = "
                       "compile_error ! (\"attempting to skip non-existent parameter\")"))
      << text;
  EXPECT_TRUE(fx.span_is(find_ident(out, "compile_error")->span, at("missing")));
}

// In the inner function, `_self` stands for the method's receiver: with a receiver type found it
// is recorded, skipped and named in custom fields as `self`; without one it is a parameter
// like any other.
TEST(GenAsync, TheInnerFunctionsSelfParameter) {
  struct Row {
    const char* args;
    const char* self_type;
    const char* fields;  // what follows the span name, or the skip error
  } rows[] = {
      {"", "&Shop", "self = :: quillow :: __private :: debug_param (& & _self) , x = x ,)"},
      {"skip(self)", "&Shop", "x = x ,)"},
      {"skip(_self)", "&Shop", "compile_error"},
      {"fields(n = self.n, t = type_name::<Self>())", "&mut Shop",
       "self = :: quillow :: __private :: debug_param (& & _self) , x = x , n = _self . n , t = "
       "type_name "
       "::< Shop > ())"},
      {"", "(Shop, u8)", "_self = :: quillow :: __private :: debug_param (& & _self) , x = x ,)"},
      {"skip(_self)", "(Shop, u8)", "x = x ,)"},
  };
  for (const Row& r : rows) {
    SymbolScope scope;
    Fixture fx;
    std::string item =
        "fn get(&self, x: u8) -> P { async fn run(_self: " + std::string(r.self_type) +
        ", x: u8) {} Box::pin(run(self, x)) }";
    std::string text = to_string(instrument(fx.lex(r.args), fx.lex(item)));
    std::string want = std::string_view(r.fields) == "compile_error"
                           ? "compile_error ! (\"attempting to skip non-existent parameter\")"
                           : "\"get\" , " + std::string(r.fields);
    EXPECT_NE(text.find(want), std::string::npos) << r.args << " " << r.self_type << "\n" << text;
  }
}

}  // namespace
}  // namespace quillow
