// Which function bodies count as only building and returning a future, as a table of function
// texts and what detection reports for them.
#include "src/expand/async_info.h"

#include <gtest/gtest.h>

#include "syntax/tree/parse.h"
#include "syntax/tree/views.h"
#include "tests/support/fixture.h"

namespace quillow {
namespace {

using testing::Fixture;

// "-" for no result; otherwise the shape, the replaced statement as text, and for the inner
// function its name and the receiver type ("self=-" when none was found).
std::string detect(std::string_view item) {
  SymbolScope scope;
  Fixture fx;
  Result<Syntax> f = parse_fn_item(fx.lex(item));
  if (!f) return "parse error: " + f.error().text();
  std::optional<AsyncInfo> info = from_fn(f->root());
  if (!info) return "-";
  EXPECT_EQ(info->outer_function.id(), f->root().id());
  std::string stmt = to_string(info->replaced_statement.tokens());
  if (const auto* b = std::get_if<AsyncBlockShape>(&info->shape)) {
    EXPECT_TRUE(b->block_expr.is(NodeKind::ExprAsync));
    EXPECT_FALSE(info->receiver_type);
    return std::string(b->boxed ? "boxed" : "block") + ": " + stmt;
  }
  NodeRef inner = std::get<InnerFunctionShape>(info->shape).inner_function;
  EXPECT_EQ(stmt_item(info->replaced_statement).id(), inner.id());
  std::string self = info->receiver_type ? to_string(info->receiver_type->tokens()) : "-";
  return "inner " + ident_text(*FnItemView{inner}.sig().name()) + " self=" + self;
}

struct Row {
  const char* item;
  const char* expected;
};

TEST(AsyncInfo, DetectsTheShapesOfFunctionsReturningFutures) {
  const Row rows[] = {
      // An async fn never has a shape, whatever its body holds.
      {"async fn f() -> u8 { async move { 1 } }", "-"},
      {"fn f() -> impl Future<Output = u8> { async move { 1 } }", "block: async move {1}"},
      {"fn f() -> impl Future<Output = u8> { async { 1 } }", "block: async {1}"},
      {"fn f() { #[a] async move {} }", "block: # [a] async move {}"},
      // Every callee whose text ends with `Box::pin`, generic arguments aside.
      {"fn f() { Box::pin(async move {}) }", "boxed: Box :: pin (async move {})"},
      {"fn f() { std::boxed::Box::pin(async move {}) }",
       "boxed: std :: boxed :: Box :: pin (async move {})"},
      {"fn f() { ::std::boxed::Box::pin(async move {}) }",
       "boxed: :: std :: boxed :: Box :: pin (async move {})"},
      {"fn f() { Box::<_>::pin(async move {}) }", "boxed: Box ::< _ >:: pin (async move {})"},
      {"fn f() { MyBox::pin(async move {}, 2) }", "boxed: MyBox :: pin (async move {} , 2)"},
      // The tail is the last expression statement, with or without its semicolon.
      {"fn f() { Box::pin(async move {}); }", "boxed: Box :: pin (async move {}) ;"},
      {"fn f() { let a = 1; Box::pin(async move {}); let b = 2; fn g() {} m!(); }",
       "boxed: Box :: pin (async move {}) ;"},
      {"fn f() { Box::pin(async move {}); x }", "-"},
      // Other calls and arguments.
      {"fn f() { Box::new(async move {}) }", "-"},
      {"fn f() { Box::pin() }", "-"},
      {"fn f() { Box::pin(fut) }", "-"},
      {"fn f() { let fut = async move {}; Box::pin(fut) }", "-"},
      {"fn f() { Box::pin((async move {})) }", "-"},
      {"fn f() { (Box::pin)(async move {}) }", "-"},
      // Nothing that is an expression statement.
      {"fn f() {}", "-"},
      {"fn f() { let a = async move {}; fn g() {} m!(async move {}) }", "-"},
      // The inner function: async, declared at the top level of the body, named by the callee.
      {"fn foo(&self, x: u32) -> Pin<Box<dyn Future<Output = ()> + Send + '_>> { "
       "async fn run(_self: &Foo, x: u32) {} Box::pin(run(self, x)) }",
       "inner run self=Foo"},
      {"fn f() { fn run() {} Box::pin(run()) }", "-"},
      {"fn f() { { async fn run() {} } Box::pin(run()) }", "-"},
      {"fn f() { async fn run() {} Box::pin(self::run()) }", "-"},
      {"fn f() { async fn run() {} Box::pin(other()) }", "-"},
      // The first of two with the called name.
      {"fn f() { async fn run(_self: A) {} async fn run(_self: B) {} Box::pin(run()) }",
       "inner run self=A"},
      // The receiver type: `_self`'s type through one reference, when it is a path.
      {"fn f() { async fn run(_self: &mut Foo) {} Box::pin(run()) }", "inner run self=Foo"},
      {"fn f() { async fn run(_self: Foo) {} Box::pin(run()) }", "inner run self=Foo"},
      {"fn f() { async fn run(mut _self: Foo) {} Box::pin(run()) }", "inner run self=Foo"},
      {"fn f() { async fn run(_self: &'a a::Foo<T>) {} Box::pin(run()) }",
       "inner run self=a :: Foo < T >"},
      {"fn f() { async fn run(_self: Box<Foo>) {} Box::pin(run()) }", "inner run self=Box < Foo >"},
      {"fn f() { async fn run(_self: &&Foo) {} Box::pin(run()) }", "inner run self=-"},
      {"fn f() { async fn run(_self: (Foo, u8)) {} Box::pin(run()) }", "inner run self=-"},
      {"fn f() { async fn run(_self: (u8,), _self: &Bar) {} Box::pin(run()) }",
       "inner run self=Bar"},
      {"fn f() { async fn run(x: &Foo, (_self, y): (A, B)) {} Box::pin(run()) }",
       "inner run self=-"},
  };
  for (const Row& r : rows) EXPECT_EQ(detect(r.item), r.expected) << r.item;
}

}  // namespace
}  // namespace quillow
