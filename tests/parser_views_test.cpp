// The typed views of function items and signatures, and the signature pieces for code that
// rebuilds a function.
#include <gtest/gtest.h>

#include "syntax/tree/views.h"
#include "tests/support/parse_fixture.h"

namespace quillow {
namespace {

using testing::Source;

TEST(ParserViews, FnItemAndSignaturePieces) {
  SymbolScope scope;
  Source s(
      "#[a] /// doc\n pub(crate) const async unsafe extern \"C\" fn r#name<'a, T: Clone,>(&self, "
      "x: u8) "
      "-> Option<T> where T: Copy { #![inner] let y = x; y }");
  Result<Syntax> r = parse_fn_item(s.tokens);
  // The assertion stops the test here, before `r->root()` is read from a failed parse.
  ASSERT_TRUE(r.ok()) << r.error().text();
  FnItemView fn{r->root()};
  // The three are `#[a]`, the doc comment, which counts as an attribute, and `#![inner]` from
  // inside the body. Outer ones come first, so index 1 is the doc comment and index 2 the inner
  // one.
  ASSERT_EQ(fn.attrs().size(), 3u);
  EXPECT_FALSE(attr_is_inner(fn.attrs()[1]));
  EXPECT_TRUE(attr_is_inner(fn.attrs()[2]));
  EXPECT_EQ(fn.outer_attrs().size(), 2u);
  EXPECT_EQ(fn.inner_attrs().size(), 1u);
  // Printing works from tokens and not from the source text, which is why `pub(crate)` gains a
  // space.
  EXPECT_EQ(to_string(fn.visibility().tokens()), "pub (crate)");
  // The inner attribute at the top of the body is not counted as a statement; the closing `y`
  // without a semicolon is.
  ASSERT_EQ(fn.stmts().size(), 2u);
  EXPECT_EQ(fn.stmts()[0].kind(), NodeKind::StmtLet);
  EXPECT_EQ(stmt_expr(fn.stmts()[1]).kind(), NodeKind::ExprPath);

  SignatureView sig = fn.sig();
  EXPECT_TRUE(sig.constness() && sig.asyncness() && sig.unsafety());
  EXPECT_EQ(ident_text(*sig.name()), "r#name");
  // The qualifiers end before `extern`, which `abi` gives separately, so code that rebuilds a
  // signature has to write both.
  EXPECT_EQ(to_string(sig.qualifier_tokens()), "const async unsafe");
  EXPECT_EQ(to_string(sig.abi().tokens()), "extern \"C\"");
  // The comma touches `>` in the source and is therefore joint, so no space is printed between
  // them.
  EXPECT_EQ(to_string(sig.generics_tokens()), "< 'a , T : Clone ,>");
  EXPECT_EQ(to_string(sig.params_tokens()), "(& self , x : u8)");
  EXPECT_EQ(s.map.text(sig.paren_group()->open), "(");
  EXPECT_EQ(s.map.text(sig.paren_group()->close), ")");
  EXPECT_EQ(to_string(sig.ret_type_tokens()), "-> Option < T >");
  // `output` is the type alone, while `ret_type_tokens` includes the arrow.
  EXPECT_EQ(sig.output().kind(), NodeKind::TypePath);
  EXPECT_EQ(to_string(sig.where_tokens()), "where T : Copy");
  std::vector<NodeRef> inputs = sig.inputs();
  ASSERT_EQ(inputs.size(), 2u);
  EXPECT_EQ(inputs[0].kind(), NodeKind::Receiver);
  EXPECT_EQ(inputs[1].kind(), NodeKind::Param);
}

TEST(ParserViews, AbsentPiecesAreEmpty) {
  SymbolScope scope;
  Source s("fn f() {}");
  Result<Syntax> r = parse_fn_item(s.tokens);
  ASSERT_TRUE(r.ok());
  FnItemView fn{r->root()};
  // A missing piece shows as a node that tests false or as an empty token range, depending on what
  // the accessor returns; neither is an error.
  EXPECT_FALSE(fn.visibility());
  EXPECT_TRUE(fn.stmts().empty());
  SignatureView sig = fn.sig();
  EXPECT_FALSE(sig.constness());
  EXPECT_TRUE(sig.qualifier_tokens().empty());
  EXPECT_TRUE(sig.generics_tokens().empty());
  EXPECT_TRUE(sig.ret_type_tokens().empty());
  EXPECT_FALSE(sig.output());
  EXPECT_TRUE(sig.where_tokens().empty());
}

TEST(ParserViews, CallsAndItemStatements) {
  SymbolScope scope;
  Source s("fn f() { async fn run() {} Box::pin(run(self, x)) }");
  Result<Syntax> r = parse_fn_item(s.tokens);
  ASSERT_TRUE(r.ok());
  FnItemView outer{r->root()};
  std::vector<NodeRef> stmts = outer.stmts();
  ASSERT_EQ(stmts.size(), 2u);
  // The nested function is a statement that holds an item, and the same view works on it as on a
  // parsed root.
  FnItemView inner{stmt_item(stmts[0])};
  EXPECT_TRUE(inner.sig().asyncness());
  NodeRef call = stmt_expr(stmts[1]);
  ASSERT_TRUE(call.is(NodeKind::ExprCall));
  EXPECT_EQ(to_string(path_of(call_callee(call)).tokens()), "Box :: pin");
  std::vector<NodeRef> args = call_args(call);
  // The calls are nested: `Box::pin` has one argument, `run(self, x)`, which is a call with two
  // arguments of its own.
  ASSERT_EQ(args.size(), 1u);
  EXPECT_EQ(call_args(args[0]).size(), 2u);
}

}  // namespace
}  // namespace quillow

namespace quillow {
namespace {

// The 2015 edition may name a function `async`; only a qualifier before `fn` makes it async.
TEST(ParserViews, QualifiersAreTheWordsBeforeFn) {
  SymbolScope scope;
  testing::Source s("fn async() {}");
  Result<Syntax> r = parse_fn_item(s.tokens);
  ASSERT_TRUE(r.ok()) << r.error().text();
  SignatureView sig = FnItemView{r->root()}.sig();
  EXPECT_FALSE(sig.asyncness());
  EXPECT_EQ(ident_text(*sig.name()), "async");
}

}  // namespace
}  // namespace quillow
