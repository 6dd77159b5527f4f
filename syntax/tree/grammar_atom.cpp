// Atomic expressions: literals, paths, groups, blocks, closures, conditionals and loops.
#include "syntax/tree/parser.h"

namespace quillow::parser {

// Atom = Literal | Path | StructLit | MacroCall | '(' Exprs ')' | '[' Exprs ']' | Block
//      | 'unsafe' Block | 'const' Block | 'async' 'move'? Block | Closure | If | Match | Loop
//      | While | For | 'let' Pattern '=' Expr | 'return' Expr? | 'break' Lifetime? Expr?
//      | 'continue' Lifetime? | 'yield' Expr? | 'become' Expr | '_' | Group
Completed Parser::atom_expr_at(Marker m, uint8_t r) {
  const Token* t = peek();
  if (!t) fail_here(msg::expected_expression);
  uint8_t sub = r & kNoStruct;
  if (t->is_literal()) {
    bump();
    return complete(m, NodeKind::ExprLit);
  }
  if (t->is_group()) {
    switch (t->delimiter()) {
      case Delimiter::Parenthesis:
        return paren_or_tuple_expr(m);
      case Delimiter::Bracket:
        return array_expr(m);
      case Delimiter::Brace:
        block();
        return complete(m, NodeKind::ExprBlock);
      case Delimiter::None:
        enter(Delimiter::None);
        expr();
        leave();
        return complete(m, NodeKind::ExprGroup);
    }
  }
  if (t->is_punct('|')) return closure_expr(m);
  if (t->is_punct('<') || at_op("::")) return path_based_expr(m, r);
  if (!t->is_ident()) fail_here(msg::expected_expression);
  if (is_edition_word(*t) && !at_expr_keyword()) return path_based_expr(m, r);
  if (t->is_raw() || !is_reserved(t->symbol()) || t->is_ident(sym::kw_self) ||
      t->is_ident(sym::kw_SelfType) || t->is_ident(sym::kw_super) || t->is_ident(sym::kw_crate)) {
    return path_based_expr(m, r);
  }
  Symbol s = t->symbol();
  if (s == sym::kw_true || s == sym::kw_false) {
    bump();
    return complete(m, NodeKind::ExprLit);
  }
  if (s == sym::kw_if) return if_expr(m);
  if (s == sym::kw_match) return match_expr(m);
  if (s == sym::kw_loop || s == sym::kw_while || s == sym::kw_for) {
    if (s == sym::kw_for && at_punct('<', 1)) return closure_expr(m);
    return loop_expr(m);
  }
  if (s == sym::kw_unsafe && at_block(1)) {
    bump();
    block();
    return complete(m, NodeKind::ExprUnsafe);
  }
  if (s == sym::kw_const && at_block(1)) {
    bump();
    block();
    return complete(m, NodeKind::ExprConst);
  }
  if (s == sym::kw_try) {
    bump();
    block();
    return complete(m, NodeKind::ExprTryBlock);
  }
  if (s == sym::kw_async) {
    size_t n = at_kw(sym::kw_move, 1) ? 2 : 1;
    if (at_block(n)) {
      bump_n(n);
      block();
      return complete(m, NodeKind::ExprAsync);
    }
    return closure_expr(m);
  }
  if (s == sym::kw_move || s == sym::kw_static || s == sym::kw_const) return closure_expr(m);
  if (s == sym::kw_let) {
    if (!(r & kLet)) fail_here(msg::expected_expression);
    bump();
    pattern();
    expect_punct('=');
    expr_bp(5 /* above `&&` and `||` */, sub);
    return complete(m, NodeKind::ExprLet);
  }
  if (s == sym::kw_return || s == sym::kw_yield || s == sym::kw_become) {
    bump();
    if (at_expr_start() && !((sub & kNoStruct) && at_group(Delimiter::Brace))) expr(sub);
    return complete(m, s == sym::kw_return  ? NodeKind::ExprReturn
                       : s == sym::kw_yield ? NodeKind::ExprYield
                                            : NodeKind::ExprBecome);
  }
  if (s == sym::kw_break || s == sym::kw_continue) {
    bump();
    if (at_lifetime()) lifetime();
    if (s == sym::kw_break && at_expr_start() && !((sub & kNoStruct) && at_group(Delimiter::Brace)))
      expr(sub);
    return complete(m, s == sym::kw_break ? NodeKind::ExprBreak : NodeKind::ExprContinue);
  }
  if (s == sym::kw_do && at_any_ident(1) && nth(1)->symbol().text() == "yeet") {
    bump_n(2);
    if (at_expr_start()) expr(sub);
    return complete(m, NodeKind::ExprYeet);
  }
  if (s == sym::kw_underscore) {
    bump();
    return complete(m, NodeKind::ExprUnderscore);
  }
  fail_here(msg::expected_expression);
}

// Whether the `async`, `try`, `await` or `dyn` at the cursor can only be the keyword: `try {`,
// `async {`, `async move`, `async |x|`. Anywhere else the word is a name of the 2015 edition
// (`try!(x)`, `async::f()`), which the later editions do not parse at all.
bool Parser::at_expr_keyword() const {
  if (at_kw(sym::kw_try)) return at_block(1);
  if (at_kw(sym::kw_async)) return at_block(1) || at_kw(sym::kw_move, 1) || at_punct('|', 1);
  return false;
}

// PathExpr = Path | Path '!' Group | Path '{' Fields '}'  (no struct literal in conditions)
Completed Parser::path_based_expr(Marker m, uint8_t r) {
  Marker p = start();
  path(PathStyle::Expr);
  if (at_macro_bang()) {
    macro_tail(p);
    return complete(m, NodeKind::ExprMacro);
  }
  if (at_group(Delimiter::Brace) && !(r & kNoStruct)) {
    struct_literal_body();
    return complete(m, NodeKind::ExprStruct);
  }
  return complete(m, NodeKind::ExprPath);
}

bool Parser::at_macro_bang() const {
  const Token* g = nth(1);
  return at_punct('!') && !at_op("!=") && g && g->is_group() && g->delimiter() != Delimiter::None;
}

// MacroCall = Path '!' TokenTree; the tokens stay unparsed.
void Parser::macro_tail(Marker path_start) {
  bump();  // `!`
  Marker tt = start();
  bump_opaque();
  complete(tt, NodeKind::TokenTree);
  complete(path_start, NodeKind::Macro);
}

// StructLit body = '{' (FieldValue (',' FieldValue)* ','?)? ('..' Expr?)? '}'
void Parser::struct_literal_body() {
  enter(Delimiter::Brace);
  while (!at_end()) {
    Marker f = start();
    outer_attrs();
    if (at_op("..")) {
      bump_n(2);
      if (!at_end()) expr();
      complete(f, NodeKind::StructBase);
      break;
    }
    if (at_any_ident() || at_literal())
      bump();
    else
      fail(expected_identifier(cursor()));
    if (at_punct(':') && !at_op("::")) {
      bump();
      expr();
    }
    complete(f, NodeKind::FieldValue);
    if (!eat_punct(',')) break;
  }
  leave();
}

// '(' ')' | '(' Expr ')' | '(' Expr ',' (Expr (',' Expr)* ','?)? ')'
Completed Parser::paren_or_tuple_expr(Marker m) {
  enter(Delimiter::Parenthesis);
  bool tuple = at_end();
  while (!at_end()) {
    expr();
    if (!eat_punct(',')) break;
    tuple = true;
  }
  leave();
  return complete(m, tuple ? NodeKind::ExprTuple : NodeKind::ExprParen);
}

// '[' (Expr (',' Expr)* ','?)? ']' | '[' Expr ';' Expr ']'
Completed Parser::array_expr(Marker m) {
  enter(Delimiter::Bracket);
  if (!at_end()) {
    expr();
    if (eat_punct(';')) {
      expr();
      leave();
      return complete(m, NodeKind::ExprRepeat);
    }
    while (eat_punct(',') && !at_end()) expr();
  }
  leave();
  return complete(m, NodeKind::ExprArray);
}

// Closure = ForLifetimes? 'const'? 'static'? 'async'? 'move'? ('||' | '|' Params '|')
//           ('->' Type Block | Expr)
//   `|x| x + 1`, `move || {}`, `async move |a: u8| -> u8 { a }`
Completed Parser::closure_expr(Marker m) {
  if (at_kw(sym::kw_for)) for_lifetimes();
  eat_kw(sym::kw_const);
  eat_kw(sym::kw_static);
  eat_kw(sym::kw_async);
  eat_kw(sym::kw_move);
  Marker ps = start();
  if (at_op("||")) {
    bump_n(2);
  } else {
    expect_punct('|');
    while (!at_punct('|')) {
      Marker p = start();
      outer_attrs();
      pattern_no_alt();
      if (eat_punct(':')) type();
      complete(p, NodeKind::Param);
      if (!eat_punct(',')) break;
    }
    expect_punct('|');
  }
  complete(ps, NodeKind::ClosureParams);
  if (at_op("->")) {
    Marker rt = start();
    bump_n(2);
    type(false);
    complete(rt, NodeKind::RetType);
    Marker b = start();
    block();
    complete(b, NodeKind::ExprBlock);
  } else {
    expr();
  }
  return complete(m, NodeKind::ExprClosure);
}

// If = 'if' Cond Block ('else' (If | Block))?   Cond may chain `let` with `&&`.
Completed Parser::if_expr(Marker m) {
  if (at_stack_limit()) return on_fresh_stack([&] { return if_expr(m); });
  Depth d(*this);
  expect_kw(sym::kw_if);
  expr(kNoStruct | kLet);
  block();
  if (at_kw(sym::kw_else)) {
    Marker e = start();
    bump();
    Marker b = start();
    if (at_kw(sym::kw_if)) {
      if_expr(b);
    } else {
      block();
      complete(b, NodeKind::ExprBlock);
    }
    complete(e, NodeKind::ElseBranch);
  }
  return complete(m, NodeKind::ExprIf);
}

// Match = 'match' Scrutinee '{' InnerAttr* MatchArm* '}'
Completed Parser::match_expr(Marker m) {
  expect_kw(sym::kw_match);
  expr(kNoStruct);
  enter(Delimiter::Brace);
  inner_attrs();
  while (!at_end()) match_arm();
  leave();
  return complete(m, NodeKind::ExprMatch);
}

// MatchArm = Attr* Pattern ('if' Expr)? '=>' Expr ','?   (the comma may go after a block)
void Parser::match_arm() {
  Marker m = start();
  outer_attrs();
  pattern();
  if (at_kw(sym::kw_if)) {
    Marker g = start();
    bump();
    expr(kLet);
    complete(g, NodeKind::MatchGuard);
  }
  expect_op("=>");
  Completed body = expr_bp(1, kStmt);
  if (!eat_punct(',') && !at_end() && !is_block_like(body)) fail(expected_punct(cursor(), ","));
  complete(m, NodeKind::MatchArm);
}

// Loop = Label? ('loop' Block | 'while' Cond Block | 'for' Pattern 'in' Expr Block)
Completed Parser::loop_expr(Marker m) {
  if (eat_kw(sym::kw_loop)) {
    block();
    return complete(m, NodeKind::ExprLoop);
  }
  if (eat_kw(sym::kw_while)) {
    expr(kNoStruct | kLet);
    block();
    return complete(m, NodeKind::ExprWhile);
  }
  expect_kw(sym::kw_for);
  pattern();
  expect_kw(sym::kw_in);
  expr(kNoStruct);
  block();
  return complete(m, NodeKind::ExprFor);
}

}  // namespace quillow::parser
