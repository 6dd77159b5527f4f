// Paths, generic arguments, types, bounds and generic parameters.
#include "syntax/tree/parser.h"

namespace quillow::parser {

namespace {

bool is_path_keyword(const Token* t) {
  return t && t->is_ident() && !t->is_raw() &&
         (t->is_ident(sym::kw_self) || t->is_ident(sym::kw_SelfType) ||
          t->is_ident(sym::kw_super) || t->is_ident(sym::kw_crate) ||
          t->is_ident(sym::kw_dollar_crate));
}

}  // namespace

// A path segment's name: a non-reserved identifier or one of `self`, `Self`, `super`, `crate`,
// `$crate`.
bool Parser::at_path_start() const {
  return at_path_start_at(0);
}

bool Parser::at_path_start_at(size_t n) const {
  return at_ident(n) || is_path_keyword(nth(n)) || at_op_at(n, "::") || at_punct('<', n);
}

// Path = QSelf? '::'? Segment ('::' Segment)*
//   `a::b`, `::std::vec::Vec<T>`, `<T as Tr>::A`, `Vec::<u8>::new`
void Parser::path(PathStyle style) {
  Marker m = start();
  if (at_punct('<')) {
    qself();
    expect_op("::");
  } else {
    eat_op("::");
  }
  path_segment(style);
  path_rest(m, style);
}

// The `:: Segment` continuation of a path started at `m`; completes the path.
void Parser::path_rest(Marker m, PathStyle style) {
  // A turbofish after a segment is read by the segment; any other `::` needs a segment after it
  // (use trees, with their `::{` and `::*`, have their own grammar).
  while (at_op("::")) {
    bump_n(2);
    path_segment(style);
  }
  complete(m, NodeKind::Path);
}

// Segment = Name GenericArgs? | Name ParenArgs (types only); `::<` before arguments in
// expressions.
void Parser::path_segment(PathStyle style) {
  Marker m = start();
  if (at_ident() || is_path_keyword(peek()) ||
      (peek() && peek()->is_ident() && style == PathStyle::Mod))
    bump();
  else
    fail(expected_identifier(cursor()));
  segment_args(style);
  complete(m, NodeKind::PathSegment);
}

// The generic or parenthesised arguments after a segment's name.
void Parser::segment_args(PathStyle style) {
  if (style == PathStyle::Mod) return;
  bool turbofish = at_op("::") && pos_ + 2 < end_ && pos_[2].is_punct('<');
  if (turbofish) {
    bump_n(2);
    generic_args();
  } else if (style == PathStyle::Type && at_punct('<') && !at_op("<=") && !at_op("<-")) {
    generic_args();
  } else if (style == PathStyle::Type && at_group(Delimiter::Parenthesis)) {
    paren_args();
  }
  // `Fn::<A>(B)` is not Rust; a turbofish in a type may still be followed by `::`.
}

// QSelf = '<' Type ('as' Path)? '>'   `<T as Iterator>`, `<[u8]>`
void Parser::qself() {
  Marker m = start();
  expect_punct('<');
  type();
  if (eat_kw(sym::kw_as)) path(PathStyle::Type);
  expect_punct('>');
  complete(m, NodeKind::QSelf);
}

// GenericArgs = '<' (GenericArg (',' GenericArg)* ','?)? '>'
void Parser::generic_args() {
  if (at_stack_limit()) return on_fresh_stack([&] { generic_args(); });
  Depth d(*this);
  Marker m = start();
  expect_punct('<');
  while (!at_punct('>')) {
    generic_arg();
    if (!eat_punct(',')) break;
  }
  expect_punct('>');
  complete(m, NodeKind::GenericArgs);
}

// GenericArg = Lifetime | Type | Const | Name GenericArgs? ('=' Type | ':' Bounds)
//   `'a`, `u8`, `3`, `{ N + 1 }`, `-1`, `Item = u8`, `Item: Send`, `Assoc<'a> = T`
void Parser::generic_arg() {
  // `'a + Trait` is a trait object without `dyn`, as older editions wrote `Box<'static + Send>`.
  if (at_lifetime() && !at_punct('+', lifetime_trees())) {
    lifetime();
    return;
  }
  if (at_const_arg()) {
    const_arg();
    return;
  }
  if (at_ident() && !at_kw(sym::kw_dyn) && !at_kw(sym::kw_safe)) {
    // `Name = T`, `Name: Bounds`, `Name<'a> = T`; the name and its arguments are read once, and
    // are the first segment of a type's path when no `=` or `:` follows them (`dyn` and `safe`
    // may start other types).
    Marker m = start();
    bump();
    segment_args(PathStyle::Type);
    if (at_punct('=') && !at_op("==")) {
      bump();
      if (at_const_arg())
        const_arg();
      else
        type();
      complete(m, NodeKind::AssocBinding);
      return;
    }
    if (at_punct(':') && !at_op("::")) {
      bump();
      if (!at_punct(',') && !at_punct('>')) bounds();
      complete(m, NodeKind::AssocConstraint);
      return;
    }
    complete(m, NodeKind::PathSegment);
    path_rest(m, PathStyle::Type);
    type_after_path(m, true);
    return;
  }
  type();
}

// ConstArg = Block | '-'? Literal | 'true' | 'false' | Group(ConstArg)   `{ N + 1 }`, `-1`, a
//   `$n:literal` capture
bool Parser::at_const_arg() const {
  const Token* t = peek();
  if (!t) return false;
  if (t->is_group(Delimiter::None) && t->value > 0) {
    const Token& first = t[1];
    return first.is_literal() || first.is_group(Delimiter::Brace) ||
           (first.is_punct('-') && t->value > 1 && t[2].is_literal()) ||
           first.is_ident(sym::kw_true) || first.is_ident(sym::kw_false);
  }
  return at_literal() || at_group(Delimiter::Brace) || (at_punct('-') && at_literal(1)) ||
         at_kw(sym::kw_true) || at_kw(sym::kw_false);
}

void Parser::const_arg() {
  if (at_stack_limit()) return on_fresh_stack([&] { const_arg(); });
  Marker m = start();
  if (at_group(Delimiter::None)) {
    read_captured(&Parser::const_arg);
  } else if (at_group(Delimiter::Brace)) {
    block();
  } else {
    eat_punct('-');
    bump();
  }
  complete(m, NodeKind::ConstArg);
}

// ParenArgs = '(' (Type (',' Type)* ','?)? ')' RetType?   `Fn(u8, &str) -> bool`
void Parser::paren_args() {
  Marker m = start();
  enter(Delimiter::Parenthesis);
  while (!at_end()) {
    type();
    if (!eat_punct(',')) break;
  }
  leave();
  if (at_op("->")) {
    Marker r = start();
    bump_n(2);
    type(false);
    complete(r, NodeKind::RetType);
  }
  complete(m, NodeKind::ParenArgs);
}

bool Parser::at_type_start() const {
  const Token* t = peek();
  if (!t) return false;
  if (t->is_group()) return t->delimiter() != Delimiter::Brace;
  if (t->is_punct())
    return t->is_punct('&') || t->is_punct('*') || t->is_punct('!') || t->is_punct('<') ||
           at_op("::") || at_lifetime() || t->is_punct('?');
  if (t->is_ident())
    return at_path_start() || t->is_ident(sym::kw_underscore) || t->is_ident(sym::kw_fn) ||
           t->is_ident(sym::kw_unsafe) || t->is_ident(sym::kw_extern) || t->is_ident(sym::kw_for) ||
           t->is_ident(sym::kw_impl) || t->is_ident(sym::kw_dyn);
  return false;
}

// Type = Path ('+' Bounds)? | '&' Lifetime? 'mut'? Type | '*' ('const'|'mut') Type
//      | '[' Type (';' Expr)? ']' | '(' Types ')' | FnPtr | 'impl' Bounds | 'dyn' Bounds | '!'
//      | '_' | Macro | Group
//   `Iterator<Item = u8> + Send` is a trait object without `dyn` (where `+` may follow).
void Parser::type(bool allow_plus) {
  if (at_stack_limit()) return on_fresh_stack([&] { type(allow_plus); });
  Depth d(*this);
  const Token* t = peek();
  if (!t) fail_here(msg::expected_type);
  Marker m = start();
  if (t->is_group()) {
    switch (t->delimiter()) {
      case Delimiter::None:
        enter(Delimiter::None);
        type();
        leave();
        complete(m, NodeKind::TypeGroup);
        return;
      case Delimiter::Parenthesis: {
        enter(Delimiter::Parenthesis);
        bool tuple = at_end();
        while (!at_end()) {
          type();
          if (!eat_punct(',')) break;
          tuple = true;
        }
        leave();
        complete(m, tuple ? NodeKind::TypeTuple : NodeKind::TypeParen);
        return;
      }
      case Delimiter::Bracket: {
        enter(Delimiter::Bracket);
        type();
        bool array = eat_punct(';');
        if (array) expr();
        leave();
        complete(m, array ? NodeKind::TypeArray : NodeKind::TypeSlice);
        return;
      }
      case Delimiter::Brace:
        fail_here(msg::expected_type);
    }
  }
  if (t->is_punct('!')) {
    bump();
    complete(m, NodeKind::TypeNever);
    return;
  }
  if (t->is_punct('&')) {
    bump();
    if (at_lifetime()) lifetime();
    eat_kw(sym::kw_mut);
    type(false);
    complete(m, NodeKind::TypeRef);
    return;
  }
  if (t->is_punct('*')) {
    bump();
    if (!eat_kw(sym::kw_const)) expect_kw(sym::kw_mut);
    type(false);
    complete(m, NodeKind::TypePtr);
    return;
  }
  if (t->is_ident(sym::kw_underscore)) {
    bump();
    complete(m, NodeKind::TypeInfer);
    return;
  }
  if (t->is_ident(sym::kw_impl) || (t->is_ident(sym::kw_dyn) && at_dyn_keyword())) {
    bump();
    bounds(allow_plus);
    complete(m, t->is_ident(sym::kw_impl) ? NodeKind::TypeImpl : NodeKind::TypeDyn);
    return;
  }
  if (t->is_ident(sym::kw_for)) {
    for_lifetimes();
    if (at_kw(sym::kw_fn) || at_kw(sym::kw_unsafe) || at_kw(sym::kw_extern)) {
      fn_ptr_type(m);
      return;
    }
    path(PathStyle::Type);
    Completed bound = complete(m, NodeKind::TraitBound);
    if (!(allow_plus && at_plus_bound())) {
      retag(bound, NodeKind::TypeBareTrait);
      return;
    }
    more_bounds(m);
    complete(m, NodeKind::TypeBareTrait);
    return;
  }
  if (t->is_ident(sym::kw_fn) || t->is_ident(sym::kw_unsafe) || t->is_ident(sym::kw_extern) ||
      (t->is_ident(sym::kw_safe) && (at_kw(sym::kw_fn, 1) || at_kw(sym::kw_extern, 1)))) {
    fn_ptr_type(m);
    return;
  }
  if (t->is_punct('?') || at_lifetime()) {
    // A bare bound list in type position (`?Sized + 'a`), as older editions allowed.
    bounds(allow_plus);
    complete(m, NodeKind::TypeBareTrait);
    return;
  }
  if (!at_path_start()) fail_here(msg::expected_type);
  path(PathStyle::Type);
  type_after_path(m, allow_plus);
}

// What may follow the path of a type started at `m`: `!` and a group make a macro call, `+` and
// bounds a trait object without `dyn`.
void Parser::type_after_path(Marker m, bool allow_plus) {
  if (at_macro_bang()) {
    macro_tail(Marker{m.pos});
    complete(m, NodeKind::TypeMacro);
    return;
  }
  if (allow_plus && at_plus_bound()) {
    // A trait object without `dyn`, `Iterator<Item = u8> + Send`: every edition parses it
    // (the 2021 edition refuses it after parsing).
    complete(m, NodeKind::TraitBound);
    more_bounds(m);
    complete(m, NodeKind::TypeBareTrait);
    return;
  }
  complete(m, NodeKind::TypePath);
}

// `dyn` starts a trait object when a bound follows it; otherwise it is a name of the 2015
// edition (`dyn::Type`, `Vec<dyn>`). `dyn ::path::Trait` is a trait object, as code generated
// by other macros writes it.
bool Parser::at_dyn_keyword() const {
  const Token* t = nth(1);
  if (!t) return false;
  if (t->is_group()) return !t->is_group(Delimiter::Brace) && !t->is_group(Delimiter::Bracket);
  if (t->is_ident())
    return at_ident(1) || is_path_keyword(t) || t->is_ident(sym::kw_for) ||
           t->is_ident(sym::kw_const) || t->is_ident(sym::kw_async);
  return at_op_at(1, "::") || at_lifetime(1) || t->is_punct('?') || t->is_punct('~');
}

// A `+` that continues a list of bounds, not `+=`.
bool Parser::at_plus_bound() const {
  return at_punct('+') && !at_op("+=");
}

// FnPtr = ForLifetimes? 'unsafe'? Abi? 'fn' '(' FnPtrParams ')' RetType?
//   `fn(u8) -> u8`, `unsafe extern "C" fn(*const u8, ...)`, `for<'a> fn(&'a u8)`
void Parser::fn_ptr_type(Marker m) {
  if (!eat_kw(sym::kw_unsafe)) eat_kw(sym::kw_safe);
  if (at_kw(sym::kw_extern)) abi();
  expect_kw(sym::kw_fn);
  Marker list = start();
  enter(Delimiter::Parenthesis);
  while (!at_end()) {
    Marker p = start();
    outer_attrs();
    if (at_op("...")) {
      bump_n(3);
      complete(p, NodeKind::Variadic);
    } else {
      if ((at_ident() || at_kw(sym::kw_underscore)) && at_punct(':', 1) &&
          !(nth(1)->spacing() == Spacing::Joint && at_punct(':', 2)))
        bump_n(2);
      type();
      complete(p, NodeKind::FnPtrParam);
    }
    if (!eat_punct(',')) break;
  }
  leave();
  complete(list, NodeKind::ParamList);
  opt_ret_type();
  complete(m, NodeKind::TypeFn);
}

// Bounds = Bound ('+' Bound)* '+'?
void Parser::bounds(bool allow_plus) {
  Marker m = start();
  bound();
  if (allow_plus) {
    more_bounds(m);
    return;
  }
  complete(m, NodeKind::Bounds);
}

// The `+ Bound` continuation of a list of bounds started at `m`; completes the list.
void Parser::more_bounds(Marker m) {
  while (at_plus_bound()) {
    bump();
    const Token* t = peek();
    if (!t || t->is_punct(',') || t->is_punct('>') || t->is_punct('=') || t->is_punct(';') ||
        t->is_group(Delimiter::Brace) || t->is_ident(sym::kw_where))
      break;
    bound();
  }
  complete(m, NodeKind::Bounds);
}

// Bound = Lifetime | 'use' '<' Args '>' | '(' Bound ')' | Group(Bound)
//       | '~'? 'const'? 'async'? ('?'|'!')? ForLifetimes? Path
Completed Parser::bound() {
  Marker m = start();
  if (at_lifetime()) {
    lifetime();
    return complete(m, NodeKind::LifetimeBound);
  }
  if (at_kw(sym::kw_use)) {
    bump();
    expect_punct('<');
    while (!at_punct('>')) {
      if (at_lifetime())
        lifetime();
      else
        expect_any_ident();
      if (!eat_punct(',')) break;
    }
    expect_punct('>');
    return complete(m, NodeKind::UseBound);
  }
  if (at_group(Delimiter::Parenthesis) || at_group(Delimiter::None)) {
    // `(Trait)`, or a `$tr:path` capture (`T: $tr`), which is as much a bound as what it holds.
    Delimiter d = peek()->delimiter();
    enter(d);
    NodeKind inner = kind_of(bound());
    leave();
    return complete(m, d == Delimiter::None ? inner : NodeKind::TraitBound);
  }
  if (at_punct('~')) {
    bump();
    expect_kw(sym::kw_const);
  } else {
    eat_kw(sym::kw_const);
  }
  // `async Fn()`; a trait named `async` (2015 edition) is a plain path.
  if (at_kw(sym::kw_async) && (at_path_start_at(1) || at_kw(sym::kw_for, 1))) bump();
  if (!eat_punct('?')) eat_punct('!');
  if (at_kw(sym::kw_for)) for_lifetimes();
  path(PathStyle::Type);
  return complete(m, NodeKind::TraitBound);
}

// ForLifetimes = 'for' GenericParams   `for<'a, 'b>`
void Parser::for_lifetimes() {
  Marker m = start();
  expect_kw(sym::kw_for);
  generic_params();
  complete(m, NodeKind::ForLifetimes);
}

// Lifetime = '\'' Name | Group(Lifetime)   `'a`, `'static`, `'_`, a `$l:lifetime` capture
void Parser::lifetime() {
  Marker m = start();
  if (!at_lifetime()) fail_here(msg::expected_lifetime);
  if (is_lifetime_group(peek())) {
    enter(Delimiter::None);
    lifetime();
    leave();
  } else {
    bump_n(2);
  }
  complete(m, NodeKind::Lifetime);
}

void Parser::opt_generic_params() {
  if (at_punct('<')) generic_params();
}

// GenericParams = '<' (Attr* GenericParam (',' Attr* GenericParam)* ','?)? '>'
// GenericParam = Lifetime (':' Bounds)? | 'const' Name ':' Type ('=' ConstArg)?
//              | Name (':' Bounds?)? ('=' Type)?
void Parser::generic_params() {
  Marker m = start();
  expect_punct('<');
  while (!at_punct('>')) {
    Marker p = start();
    outer_attrs();
    if (at_lifetime()) {
      lifetime();
      if (eat_punct(':') && at_lifetime()) bounds();
      complete(p, NodeKind::LifetimeParam);
    } else if (eat_kw(sym::kw_const)) {
      expect_ident();
      expect_punct(':');
      type();
      if (eat_punct('=')) {
        if (at_const_arg()) {
          const_arg();
        } else {
          Marker c = start();
          type();
          complete(c, NodeKind::ConstArg);
        }
      }
      complete(p, NodeKind::ConstParam);
    } else {
      expect_ident();
      if (eat_punct(':') && !at_punct(',') && !at_punct('>') && !at_punct('=')) bounds();
      if (eat_punct('=')) type();
      complete(p, NodeKind::TypeParam);
    }
    if (!eat_punct(',')) break;
  }
  expect_punct('>');
  complete(m, NodeKind::GenericParams);
}

// WhereClause = 'where' (WherePred (',' WherePred)* ','?)?
// WherePred = ForLifetimes? Type ':' Bounds? | Lifetime ':' Bounds?
void Parser::opt_where_clause() {
  if (!at_kw(sym::kw_where)) return;
  Marker m = start();
  bump();
  for (;;) {
    const Token* t = peek();
    if (!t || t->is_group(Delimiter::Brace) || t->is_punct(';') ||
        (t->is_punct('=') && !at_op("==")))
      break;
    Marker p = start();
    if (at_lifetime()) {
      lifetime();
    } else {
      if (at_kw(sym::kw_for) && at_punct('<', 1)) for_lifetimes();
      type();
    }
    expect_punct(':');
    const Token* n = peek();
    if (n && !n->is_punct(',') && !n->is_group(Delimiter::Brace) && !n->is_punct(';')) bounds();
    complete(p, NodeKind::WherePred);
    if (!eat_punct(',')) break;
  }
  complete(m, NodeKind::WhereClause);
}

}  // namespace quillow::parser
