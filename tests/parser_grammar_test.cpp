// The Rust grammar: every construct parses, prints back exactly, and has the expected shape.
#include <gtest/gtest.h>

#include "syntax/tree/parse.h"
#include "tests/support/parse_fixture.h"

namespace quillow {
namespace {

using testing::check_invariants;
using testing::describe_error;
using testing::shape;
using testing::Source;

// Parses `src` as a file and checks the invariants; returns the error text on failure.
std::string parse_ok(std::string_view src) {
  // The scope is opened before the source is lexed and outlives both the tokens and the tree,
  // since locals are destroyed in reverse order.
  SymbolScope scope;
  Source s(src);
  Result<Syntax> r = parse_file(s.tokens);
  // The error text is never empty for the inputs in kRejected, which is what their test relies on.
  // The description carries the place as well as the message, so a failing entry shows where
  // parsing stopped.
  if (!r) return describe_error(s.map, r.error());
  // An empty string means that the file parsed and that its tree agrees with the tokens it came
  // from. Any other text is a failure of one of the two, so callers need only compare the result
  // with "".
  return check_invariants(r->root(), s.tokens);
}

// Every construct of the language, one or a few per line, each inside a function body or at the
// item level as Rust requires.
const char* const kAccepted[] = {
    // items
    "fn f() {}",
    "pub(crate) const unsafe extern \"C\" fn f<'a, T: Clone + 'a, const N: usize>(x: &'a T) -> [T; "
    "N] where T: Copy, {}",
    "pub(in crate::a) async fn f() {} pub(self) fn g() {} pub(super) fn h() {}",
    "unsafe extern \"C\" { pub safe fn f(x: i32, ...) -> i32; unsafe static X: u8; safe static Y: "
    "u8; type T; }",
    "extern { fn f(); } extern \"C\" fn g() {} extern crate alloc; extern crate std as s;",
    "struct A; struct B(pub u8, pub(crate) u16); struct C<T> where T: X { a: T, pub b: u8 } struct "
    "D(pub (u8, u8));",
    "enum E<T> { A, B(u8), C { x: T }, D = 1 + 2, }",
    "union U { a: u8, b: f32 }",
    "unsafe auto trait Tr {} trait T2<A>: Sized + Clone where A: Tr { type X: Tr<A> = u8; const C: "
    "u8; fn m(&self) -> u8 { 1 } fn n(self: Box<Self>); }",
    "trait Alias = Clone + Send;",
    "impl<T> Tr for S<T> where T: Clone {} impl !Send for S {} unsafe impl Send for S {} impl S { "
    "pub fn new() -> Self { S } }",
    "impl <T as Tr>::A {} impl<'a> dyn Tr + 'a {} impl const Tr for S {}",
    "mod m; mod n { #![allow(x)] use super::*; } pub mod o {}",
    "use a::b::{c, d as e, f::{self, *}}; use ::std::vec::Vec; use a as _; use {a, b}; use "
    "crate::x; use super::super::y;",
    "const X: u8 = 1; const _: () = (); static mut Y: &str = \"y\"; static Z: [u8; 2] = [0; 2];",
    "type A<T> = Vec<T>; type B = dyn Fn(u8) -> u8 + Send;",
    "macro_rules! m { ($x:expr) => { $x }; } m!(a); m! { b } m![c]; thread_local!(static X: u8 = "
    "0);",
    "#[derive(Debug)] #[unsafe(no_mangle)] #[doc = \"x\"] #[cfg_attr(a, b = \"c\")] /// doc\nfn "
    "f() {}",
    "fn f(#[a] x: u8, (a, b): (u8, u8), S { x, .. }: S, mut y: u8, _: u8) {}",
    "impl S { fn a(self) {} fn b(mut self) {} fn c(&self) {} fn d(&mut self) {} fn e(&'a self) {} "
    "fn f(&'a mut self) {} fn g(self: &Self) {} fn h(mut self: Box<Self>) {} }",
    // types
    "type T = (u8, (u8,), (), [u8], [u8; 4], &'a mut u8, *const u8, *mut u8, !, _, fn(u8, ...) -> "
    "u8);",
    "type T = (unsafe extern \"C\" fn(x: u8), for<'a> fn(&'a u8), impl Iterator<Item = u8> + "
    "use<'a, T>, dyn for<'a> Fn(&'a u8) -> bool + Send + 'static);",
    "type T = <Vec<u8> as IntoIterator>::Item; type U = <[u8]>::X; type V = a::b<'a, T, 3, { N + 1 "
    "}, -1, Item = u8, Item: Send, Assoc<'a> = T>;",
    "fn f<T: ?Sized + ~const Tr + (Clone) + for<'a> Fn(&'a u8)>() where for<'a> &'a T: Tr, 'a: 'b "
    "+ 'c, [T; 2]: Sized, T:, {}",
    "type T = m!(u8); type U = Vec<Vec<u8>>; type W = Box<dyn Fn() -> Box<dyn Fn()>>;",
    // a generic argument that starts with a lifetime and goes on with `+` is a trait object
    "type T = Box<'static + Send>; type U = Vec<'a + Fn() + Send, 'b>; fn f() { g::<'a + Tr>(); }",
    // statements
    "fn f() { let x; let y: u8; let z = 1; let (a, b): (u8, u8) = t; let Some(v) = o else { return "
    "}; ; }",
    "fn f() { struct S; fn g() {} impl S {} use a::b; const C: u8 = 1; static S2: u8 = 2; #[a] let "
    "x = 1; }",
    "fn f() { m!(x); m! { x } m![x]; vec![1].len(); a }",
    "fn f() { if a {} else if b {} else {} match x {} loop {} while c {} for x in y {} 'a: loop {} "
    "{ } unsafe {} x }",
    "fn f() { match x {}.foo(); {1}.to_string(); if a {1} else {2}.f(); loop {}?; }",
    // expressions
    "fn f() { a = b; a += 1; a <<= 2; a >>= 3; a |= b; a = b = c; x..; ..x; ..=x; a..b; a..=b; ..; "
    "}",
    "fn f() { &x; &&x; &mut x; &raw const x; &raw mut x; *x; -x; !x; x?; x.await; x?.await?; x.0; "
    "x.0.1; x.f; x.f(); x.f::<T>(1, 2); }",
    "fn f() { f(); f(1,); a[0]; (); (a,); (a, b); (a); [1, 2]; [0; 3]; []; S { a, b: 1, ..s }; S "
    "{}; S { 0: x }; }",
    "fn f() { |x| x + 1; |x: u8, y| -> u8 { x }; move || {}; async || {}; async move |x| x; "
    "a.map(|x| x * 2).filter(|&x| x > 1); for<'a> |x: &'a u8| x; }",
    "fn f() { async {}; async move {}; const { 1 }; 'a: { break 'a 1; }; loop { break; continue; "
    "continue 'a; break 'a; } return; return 1; }",
    "fn f() { if let Some(x) = a && let Ok(y) = b && c {} while let Some(x) = it.next() {} if S == "
    "x {} }",
    "fn f() { match x { 0 | 1 => a, 2..=5 if c => b, _ => {} Some(ref mut y) => c, S { x, .. } => "
    "{}, -1 => d, 'a'..='z' => e, ..=9 => f, 10.. => g } }",
    "fn f() { let [a, .., b] = s; let [a, rest @ ..] = s; let &(a, b) = t; let &mut x = y; let (a, "
    "..) = t; let (..) = t; let x @ 1..=5 = v; let ::a::B = b; let <T>::C = c; let m!() = x; }",
    "fn f() { a as u8 > b; a as u8 as u16; x = y as *const u8; c\"hello\"; b'a'; br\"x\"; 1u8; "
    "1.0e3f64; true; }",
    "fn f() { a || b && c == d | e ^ f & g << h + i * j; -a.b(); !a?; *a[0]; &a.b; a.b.c.d(); }",
    "fn f() { #[a] x; #[a] async move {}; let v = #[a] 1; f(#[a] x); }",
    "fn f() { x = Self::new(); y = <T as Tr>::f(); z = a::<u8>::b; s = std::mem::size_of::<T>(); _ "
    "= f(); (a, _) = t; [a, b] = c; S { a, .. } = s; }",
    "fn f() { a.0.1.2; x.await.await; f()(); a[1][2]; (x)(y); }",
    "fn f() -> impl Iterator<Item = u8> + '_ { x }",
    "fn f() { let x = match y { A => 1, B => return, C => { 2 } D => loop {} E => m!{} }; }",
};

// Syntax of unstable features and syntax that older compilers took, as the standard library's
// sources use it: `box`, `try` blocks, `yield`, `do yeet`, const block patterns.
const char* const kAcceptedUnstable[] = {
    "fn f() { try { x }; yield; yield 1; box 1; do yeet 1; let box x = y; let const { 1 } = x; }",
    "impl<T: ~const Drop> const Tr for S {} default fn f() {} default unsafe fn g() {}",
    "fn f() { static || { yield 1; }; }",
};

// Both lists go through the same parse_file call; there is no switch that turns the unstable
// syntax on. Each entry gets its own scope and source inside parse_ok, and EXPECT_EQ lets the loop
// go on, so one run reports every entry that fails.
TEST(ParserGrammar, AcceptsEveryConstructAndPrintsItBack) {
  for (const char* src : kAccepted) EXPECT_EQ(parse_ok(src), "") << src;
  for (const char* src : kAcceptedUnstable) EXPECT_EQ(parse_ok(src), "") << src;
}

// Inputs the compiler rejects as syntax errors.
const char* const kRejected[] = {
    "fn f() { let a = b as u8 < c; }",  // `<` starts generic arguments after a cast type
    "fn f() { if S {} == x {} }",       // the block ends the condition; `== x {}` is left
    "fn f() { let x = |a| -> u8 a; }",  // a closure with a return type needs a block
    "fn f() { a b }",
    "fn f() { let x = (1 2); }",
    "fn f() { match x { _ => {} + 1, } }",
    "fn f() { 1 + }",
    "struct S { a }",
    "fn f(&self x) {}",
    "fn f() -> {}",
    "fn f() { *let x = 1; }",  // `let` stands only in conditions
    "fn f() { a < b > c; }",   // comparisons do not chain
    "fn f() { a == b == c; }",
    "fn f() { x.collect<Vec<u8>>(); }",
    "fn f() { v.. as u8; }",            // a cast does not apply to a range
    "fn f() { x.0u8; }",                // tuple indices take no suffix
    "#[must_use = = \"x\"] fn f() {}",  // attribute arguments: one group or `= expr`
    "#[inline inline] fn f() {}",
    "#[if] fn f() {}",
    "use a::_;",
};

// Only the presence of an error text is checked here, not its wording or place. An entry must
// therefore be wrong for the one reason it stands for, or it would keep passing after that rule is
// lost.
TEST(ParserGrammar, RejectsWhatTheCompilerRejects) {
  for (const char* src : kRejected) EXPECT_NE(parse_ok(src), "") << src;
}

// Expression shapes: precedence, associativity and the places where struct literals stop.
struct ShapeCase {
  // Parsed on its own with parse_expr, outside any function or statement, so it must be one
  // complete expression.
  const char* expr;
  // Node kinds nested as in the tree, children in source order. Operators, names and literal
  // values do not appear: `a + b` and `a < b` are both `ExprBinary(P P)`, so a case proves
  // grouping, not which operator was read. `P` is a path of one segment without generic arguments.
  const char* shape;
};

// Failures come back as text in place of the shape. No expected shape looks like such a text, so
// they show up as a mismatch in the caller's comparison.
std::string expr_shape(std::string_view src) {
  SymbolScope scope;
  Source s(src);
  // The second argument is the span that an error at the end of the input points at.
  auto r = parse_expr(s.tokens, Span::call_site());
  if (!r) return describe_error(s.map, r.error());
  // parse_expr succeeds as soon as it has one expression and leaves the remaining tokens in
  // `rest`. Without this comparison a source such as `a, b` would pass as the shape of `a` alone.
  if (r->rest != s.tokens.slice().data_end()) return "not all read";
  std::string inv = check_invariants(r->syntax.root(), s.tokens);
  if (!inv.empty()) return inv;
  std::string out = shape(r->syntax.root());
  // Paths are noise in these shapes.
  for (std::string p : {"ExprPath(Path(PathSegment))"}) {
    // The search starts again from the front after each replacement. It ends because every
    // replacement shortens the string. The match is exact, so a path with generic arguments, as in
    // `f::<u8>(1)`, keeps its full form.
    for (size_t at; (at = out.find(p)) != std::string::npos;) out.replace(at, p.size(), "P");
  }
  return out;
}

// As in Rust and unlike C, `&` binds tighter than `==`, so `a & b == c` groups as `(a & b) == c`.
// A prefix operator binds tighter than `as` but looser than `?`: `-a as u8` casts the negated
// value, and `-x?` negates the result of the `?`. Assignment groups to the right, the other binary
// operators shown to the left.
TEST(ParserGrammar, ExpressionShapes) {
  // In a condition, a `match` subject or a `for` iterator, `S {` is a path followed by the block,
  // so `if x == S {}` compares with the path `S`. Parentheses allow the struct literal again. The
  // value of a `let` condition stops before `&&` and `||`, which then join the whole `let` to the
  // next operand. `x.0.1` makes a single ExprField, not two nested ones.
  const ShapeCase cases[] = {
      {"a + b * c", "ExprBinary(P ExprBinary(P P))"},
      {"a * b + c", "ExprBinary(ExprBinary(P P) P)"},
      {"a - b - c", "ExprBinary(ExprBinary(P P) P)"},
      {"a = b = c", "ExprAssign(P ExprAssign(P P))"},
      {"a += b + c", "ExprCompoundAssign(P ExprBinary(P P))"},
      {"a || b && c", "ExprBinary(P ExprBinary(P P))"},
      {"a == b && c < d", "ExprBinary(ExprBinary(P P) ExprBinary(P P))"},
      {"a as u8 > b", "ExprBinary(ExprCast(P TypePath(Path(PathSegment))) P)"},
      {"-a as u8", "ExprCast(ExprUnary(P) TypePath(Path(PathSegment)))"},
      {"a..=b", "ExprRange(P P)"},
      {"a + 1..b", "ExprRange(ExprBinary(P ExprLit) P)"},
      {"..", "ExprRange"},
      {"x?.await?", "ExprTry(ExprAwait(ExprTry(P)))"},
      {"-x?", "ExprUnary(ExprTry(P))"},
      {"&mut *x", "ExprRef(ExprUnary(P))"},
      {"&&x", "ExprRef(ExprRef(P))"},
      {"a.b(|x| x + 1).c()",
       "ExprMethodCall(ExprMethodCall(P ArgList(ExprClosure(ClosureParams(Param(PatIdent)) "
       "ExprBinary(P ExprLit)))) ArgList)"},
      {"|x| a = x", "ExprClosure(ClosureParams(Param(PatIdent)) ExprAssign(P P))"},
      {"return", "ExprReturn"},
      {"return a + b", "ExprReturn(ExprBinary(P P))"},
      {"break 'a x", "ExprBreak(Lifetime P)"},
      {"S { a: 1 }", "ExprStruct(Path(PathSegment) FieldValue(ExprLit))"},
      {"if S {} else {}", "ExprIf(P Block ElseBranch(ExprBlock(Block)))"},
      {"if x == S {}", "ExprIf(ExprBinary(P P) Block)"},
      {"match S { _ => 1 }", "ExprMatch(P MatchArm(PatWild ExprLit))"},
      {"for x in S {}", "ExprFor(PatIdent P Block)"},
      {"if (S {}) == x {}", "ExprIf(ExprBinary(ExprParen(ExprStruct(Path(PathSegment))) P) Block)"},
      {"if let Some(x) = a && b {}",
       "ExprIf(ExprBinary(ExprLet(PatTupleStruct(Path(PathSegment) PatIdent) P) P) Block)"},
      {"if let A = a || b {}", "ExprIf(ExprBinary(ExprLet(PatIdent P) P) Block)"},
      {"x.0.1", "ExprField(P)"},
      {"f::<u8>(1)",
       "ExprCall(ExprPath(Path(PathSegment(GenericArgs(TypePath(Path(PathSegment)))))) "
       "ArgList(ExprLit))"},
      {"a < b", "ExprBinary(P P)"},
      {"a << b >> c", "ExprBinary(ExprBinary(P P) P)"},
      {"*a = b", "ExprAssign(ExprUnary(P) P)"},
      {"a & b == c", "ExprBinary(ExprBinary(P P) P)"},
  };
  for (const ShapeCase& c : cases) EXPECT_EQ(expr_shape(c.expr), c.shape) << c.expr;
}

// A block-like expression at the start of a statement ends that statement unless a `.` follows. So
// `(b, c)` after `if a {}` is a tuple, not the arguments of a call. The three `;` in the source
// belong to the statements before them and add no empty ones, which leaves five statements.
TEST(ParserGrammar, BlockLikeStatementsEndTheirExpression) {
  SymbolScope scope;
  // `match x {} - 1` is two statements; `match x {}.f()` continues the first.
  Source s("fn f() { match x {} - 1; match x {}.f(); if a {} (b, c); }");
  auto r = parse_file(s.tokens);
  ASSERT_TRUE(r.ok()) << describe_error(s.map, r.error());
  // parse_file puts a file node at the root, so the function is one step down. In trees from
  // parse_fn_item the root is the function itself.
  NodeRef block = r->root().child(NodeKind::ItemFn).child(NodeKind::Block);
  std::vector<std::string> stmts;
  // These are raw shapes, without the shortening to `P` that expr_shape does, so paths are spelled
  // out in the expected text.
  for (NodeRef st : block.child_nodes()) stmts.push_back(shape(st));
  std::vector<std::string> want = {
      "StmtExpr(ExprMatch(ExprPath(Path(PathSegment))))",
      "StmtExpr(ExprUnary(ExprLit))",
      "StmtExpr(ExprMethodCall(ExprMatch(ExprPath(Path(PathSegment))) ArgList))",
      "StmtExpr(ExprIf(ExprPath(Path(PathSegment)) Block))",
      "StmtExpr(ExprTuple(ExprPath(Path(PathSegment)) ExprPath(Path(PathSegment))))",
  };
  EXPECT_EQ(stmts, want);
}

// `a!(x);` and `b! { y }` are statements of their own, the second without a `;` because of its
// braces. `c![z]` is only the receiver of `.len()`, and `d!()` without a `;` is the value of the
// block, so both are expression statements.
TEST(ParserGrammar, MacroStatementsAndMacroExpressions) {
  SymbolScope scope;
  Source s("fn f() { a!(x); b! { y } c![z].len(); d!() }");
  auto r = parse_file(s.tokens);
  ASSERT_TRUE(r.ok());
  NodeRef block = r->root().child(NodeKind::ItemFn).child(NodeKind::Block);
  std::vector<NodeKind> kinds;
  for (NodeRef st : block.child_nodes()) kinds.push_back(st.kind());
  EXPECT_EQ(kinds, (std::vector<NodeKind>{NodeKind::StmtMacro, NodeKind::StmtMacro,
                                          NodeKind::StmtExpr, NodeKind::StmtExpr}));
}

TEST(ParserGrammar, NoneDelimitedGroupsStandForTheirContent) {
  SymbolScope scope;
  // What `$t:ty`, `$e:expr` and `$p:pat` captures arrive as.
  TokenStream t;
  // The stream is built by hand because source text has no way to write a None-delimited group.
  t.ident("fn", Span{1}).ident("f", Span{2});
  // open_group returns a handle that close_group needs to end the same group. Inner groups must be
  // closed before outer ones: `pat` and `ty` both end before `params` does.
  size_t params = t.open_group(Delimiter::Parenthesis, Span{3});
  size_t pat = t.open_group(Delimiter::None, Span{4});
  t.ident("x", Span{5});
  t.close_group(pat);
  t.punct(':', Spacing::Alone, Span{6});
  size_t ty = t.open_group(Delimiter::None, Span{7});
  t.op("::", Span{8}).ident("std", Span{9}).op("::", Span{10}).ident("String", Span{11});
  t.close_group(ty);
  t.close_group(params);
  size_t body = t.open_group(Delimiter::Brace, Span{12});
  // The group is what keeps `a + b` together. The same tokens without it would read as `a + (b *
  // c)`, since `*` binds tighter than `+`.
  size_t e = t.open_group(Delimiter::None, Span{13});
  t.ident("a", Span{14}).punct('+', Spacing::Alone, Span{15}).ident("b", Span{16});
  t.close_group(e);
  t.punct('*', Spacing::Alone, Span{17}).ident("c", Span{18});
  t.close_group(body);
  auto r = parse_fn_item(t);
  ASSERT_TRUE(r.ok()) << r.error().text();
  EXPECT_EQ(check_invariants(r->root(), t), "");
  // The first child node of this Param is its pattern and the second its type. Each keeps a group
  // node around the captured content, so the tree still covers every token of the stream.
  NodeRef param =
      r->root().child(NodeKind::Signature).child(NodeKind::ParamList).child(NodeKind::Param);
  EXPECT_EQ(param.nth_node(0).kind(), NodeKind::PatGroup);
  EXPECT_EQ(param.nth_node(1).kind(), NodeKind::TypeGroup);
  // The captured `a + b` is one operand: `(a + b) * c`.
  NodeRef stmt = r->root().child(NodeKind::Block).nth_node(0);
  EXPECT_EQ(shape(stmt.nth_node(0)),
            "ExprBinary(ExprGroup(ExprBinary(ExprPath(Path(PathSegment)) "
            "ExprPath(Path(PathSegment)))) ExprPath(Path(PathSegment)))");
}

// In these sources `$[...]` marks a None-delimited group. A captured `pub` gives a Visibility
// inside a Visibility, and an empty capture gives a Visibility with no child. A captured body is
// read as the Block itself, with no group node. After `$[let x = 1]` the `;` is a separate
// StmtEmpty, while after the expression `$[x + 1]` it belongs to the statement.
TEST(ParserGrammar, CapturedStatementsItemsBodiesAndVisibilities) {
  struct Case {
    const char* src;
    const char* shape;  // of the function's body
  } cases[] = {
      {"fn f() { $[let x = 1]; $[x + 1]; }",
       "Block(StmtGroup(StmtLet(PatIdent ExprLit)) StmtEmpty "
       "StmtExpr(ExprGroup(ExprBinary(ExprPath(Path(PathSegment)) ExprLit))))"},
      {"fn f() { $[fn g() {}] $[struct S;] }",
       "Block(StmtGroup(StmtItem(ItemFn(Signature(ParamList) Block))) "
       "StmtGroup(StmtItem(ItemStruct)))"},
      {"fn f() { $[pub] fn g() {} $[] struct S; }",
       "Block(StmtItem(ItemFn(Visibility(Visibility) Signature(ParamList) Block)) "
       "StmtItem(ItemStruct(Visibility)))"},
      {"fn f() $[{ 1 }]", "Block(StmtExpr(ExprLit))"},
      {"fn f() { mod m { $[fn g() {}] } }",
       "Block(StmtItem(ItemMod(ItemGroup(ItemFn(Signature(ParamList) Block)))))"},
  };
  for (const Case& c : cases) {
    SymbolScope scope;
    Source s(c.src);
    // The source is lexed with the `$[...]` marks as ordinary tokens, and none_groups then makes
    // the stream with real groups. Parsing and the invariant check must both use `t`, because the
    // tree describes that stream and not `s.tokens`.
    TokenStream t = testing::none_groups(s.tokens);
    Result<Syntax> r = parse_fn_item(t);
    ASSERT_TRUE(r.ok()) << c.src << ": " << r.error().text();
    EXPECT_EQ(check_invariants(r->root(), t), "") << c.src;
    EXPECT_EQ(shape(r->root().child(NodeKind::Block)), c.shape) << c.src;
  }
}

// A function read on its own may be a trait's, whose parameters the 2015 edition may write as a
// bare type: such a parameter, one without a `:` of its own, is a `Param` without a pattern.
// Every other one is read as a pattern and its type, as before.
TEST(ParserGrammar, TraitFunctionParametersWithoutPattern) {
  // The same text can begin a type or a pattern, so what follows decides: `&str` before a comma is
  // a type, while `&x` before a `:` is a pattern. `&&y: &&u8` gives two nested nodes on both
  // sides, one for each `&`. `Tr + Send` is read whole, as a bare trait object with two bounds.
  struct Case {
    const char* src;
    const char* shape;  // of the parameter list, `T` for a one-segment path type
  } cases[] = {
      {"fn f(&self, u8) -> u8 { 1 }", "ParamList(Receiver Param(T))"},
      {"fn f(x: u8, &str, u8,) {}", "ParamList(Param(PatIdent T) Param(TypeRef(T)) Param(T))"},
      {"fn f(Vec<u8>, a::B) {}",
       "ParamList(Param(TypePath(Path(PathSegment(GenericArgs(T))))) "
       "Param(TypePath(Path(PathSegment PathSegment))))"},
      {"fn f(#[cfg(all())] u8, Tr + Send) {}",
       "ParamList(Param(Attr(Meta(Path(PathSegment) TokenTree)) T) "
       "Param(TypeBareTrait(Bounds(TraitBound(Path(PathSegment)) "
       "TraitBound(Path(PathSegment))))))"},
      {"fn f(&x: &u8, &&y: &&u8, mut z: u8, _: u8) {}",
       "ParamList(Param(PatRef(PatIdent) TypeRef(T)) Param(PatRef(PatRef(PatIdent)) "
       "TypeRef(TypeRef(T))) Param(PatIdent T) Param(PatWild T))"},
      // A type that does not end the parameter starts a pattern.
      {"fn f((a, b): (u8, u8), &mut x: &mut u8) {}",
       "ParamList(Param(PatTuple(PatIdent PatIdent) TypeTuple(T T)) "
       "Param(PatRef(PatIdent) TypeRef(T)))"},
      // Captured by `macro_rules!`: a pattern before `:`, a type alone.
      {"fn f($[x]: u8, $[u8]) {}", "ParamList(Param(PatGroup(PatIdent) T) Param(TypeGroup(T)))"},
  };
  for (const Case& c : cases) {
    SymbolScope scope;
    Source s(c.src);
    TokenStream t = testing::none_groups(s.tokens);
    Result<Syntax> r = parse_fn_item(t);
    // Fatal, because the lines below dereference `r`.
    ASSERT_TRUE(r.ok()) << c.src << ": " << describe_error(s.map, r.error());
    EXPECT_EQ(check_invariants(r->root(), t), "") << c.src;
    std::string got = shape(r->root().child(NodeKind::Signature).child(NodeKind::ParamList));
    const std::string path = "TypePath(Path(PathSegment))";
    // Only paths of one segment without arguments turn into `T`. In `Vec<u8>` the inner `u8` is
    // replaced and the outer path stays, giving `GenericArgs(T)`, and `a::B` stays as two
    // segments.
    for (size_t at; (at = got.find(path)) != std::string::npos;) got.replace(at, path.size(), "T");
    EXPECT_EQ(got, c.shape) << c.src;
  }
  // Allowing bare types must not blur the errors. Where a type was read but does not end the
  // parameter, as in `x u8` or `A | B`, the missing `:` is reported at the next token. `mut u8`
  // has no `:` at all and fails as a type, at `mut`. `mut (a, b): (u8, u8)` has one, so it fails
  // as a pattern, at the `(` where a name must stand.
  struct Refusal {
    const char* src;
    const char* error;
  } refused[] = {
      {"fn f(x u8) {}", "error: expected `:` @ u8"},
      {"fn f(A | B) {}", "error: expected `:` @ |"},
      {"fn f(u8 ...) {}", "error: expected `:` @ ."},
      {"fn f(mut u8) {}", "error: expected a type @ mut"},
      {"fn f(ref x) {}", "error: expected a type @ ref"},
      {"fn f(x: u8, mut (a, b): (u8, u8)) {}", "error: expected identifier @ ("},
  };
  for (const Refusal& c : refused) {
    SymbolScope scope;
    Source s(c.src);
    // These sources hold no `$[...]` marks, so the lexed tokens are parsed as they are.
    Result<Syntax> r = parse_fn_item(s.tokens);
    ASSERT_FALSE(r.ok()) << c.src;
    EXPECT_EQ(describe_error(s.map, r.error()), c.error) << c.src;
  }
}

}  // namespace
}  // namespace quillow
