// Patterns.
#include "syntax/tree/parser.h"

namespace quillow::parser {

namespace {

// Matches a lone `|` only. Both callers loop on this test, so `||` or `|=` ends the pattern and
// stays unread.
bool is_or_bar(const Parser& p) {
  return p.at_punct('|') && !p.at_op("||") && !p.at_op("|=");
}

}  // namespace

// Pattern = '|'? PatternNoAlt ('|' PatternNoAlt)*   `Some(x) | None`
void Parser::pattern() {
  Marker m = start();
  bool alt = false;
  if (is_or_bar(*this)) {
    bump();
    alt = true;
  }
  pattern_no_alt();
  while (is_or_bar(*this)) {
    bump();
    pattern_no_alt();
    alt = true;
  }
  // Without a bar the marker is left uncompleted and the inner node stands alone. A leading bar is
  // enough for PatOr, so `| A` gives one with a single alternative.
  if (alt) complete(m, NodeKind::PatOr);
}

// PatternNoAlt = '_' | '..' | Literal | Range | Ident | Path | TupleStruct | Struct | Tuple
//              | Slice | '&' 'mut'? Pattern | 'box' Pattern | Macro | 'const' Block | Group
//              | Group(Path) '(' Patterns ')'
void Parser::pattern_no_alt() {
  // Runs before any marker or Depth exists, so the call on the fresh stack starts from the same
  // token with nothing left open here.
  if (at_stack_limit()) return on_fresh_stack([&] { pattern_no_alt(); });
  Depth d(*this);
  const Token* t = peek();
  if (!t) fail_here(msg::expected_pattern);
  Marker m = start();
  // `$p(..)` with a `$p:path` capture: the group holds the path of a tuple-struct pattern.
  bool captured_path = t->is_group(Delimiter::None) && at_group(Delimiter::Parenthesis, 1);
  if (t->is_group() && !captured_path) {
    Delimiter dl = t->delimiter();
    if (dl == Delimiter::Brace) fail_here(msg::expected_pattern);
    enter(dl);
    if (dl == Delimiter::None) {
      pattern();
      leave();
      // The finished group may itself be a lower bound, as in `$lo..=9`.
      pattern_range_end(complete(m, NodeKind::PatGroup));
      return;
    }
    bool tuple = dl == Delimiter::Parenthesis && at_end();
    size_t n = 0;
    bool rest_only = false;
    while (!at_end()) {
      // True when the two dots are the last thing in the group: `(..)` sets it, `(..5)` does not
      // because a third token follows.
      rest_only = at_op("..") && !at_op("..=") && (nth(1) == nullptr || nth(2) == nullptr);
      pattern();
      ++n;
      if (!eat_punct(',')) break;
      tuple = true;
    }
    leave();
    if (dl == Delimiter::Bracket)
      complete(m, NodeKind::PatSlice);
    else
      complete(m, tuple || (n == 1 && rest_only) ? NodeKind::PatTuple : NodeKind::PatParen);
    return;
  }
  if (t->is_ident(sym::kw_underscore)) {
    bump();
    complete(m, NodeKind::PatWild);
    return;
  }
  // Tested before `..`, whose branch would take two dots and leave the third character behind. The
  // upper bound is mandatory here.
  if (at_op("..=") || at_op("...")) {
    bump_n(3);
    range_upper();
    complete(m, NodeKind::PatRange);
    return;
  }
  if (at_op("..")) {
    bump_n(2);
    if (at_range_upper()) {
      range_upper();
      complete(m, NodeKind::PatRange);
    } else {
      complete(m, NodeKind::PatRest);
    }
    return;
  }
  if (t->is_punct('&')) {
    bump();
    eat_kw(sym::kw_mut);
    // Reading no alternation makes `&a | b` an alternation of `&a` and `b`; the bar is left to the
    // calling pattern().
    pattern_no_alt();
    complete(m, NodeKind::PatRef);
    return;
  }
  if (t->is_ident(sym::kw_box)) {
    bump();
    pattern_no_alt();
    complete(m, NodeKind::PatBox);
    return;
  }
  if (t->is_ident(sym::kw_const) && at_group(Delimiter::Brace, 1)) {
    bump();
    block();
    complete(m, NodeKind::PatConst);
    return;
  }
  if (t->is_literal() || (t->is_punct('-') && at_literal(1)) || t->is_ident(sym::kw_true) ||
      t->is_ident(sym::kw_false)) {
    eat_punct('-');
    bump();
    Completed lo = complete(m, NodeKind::PatLit);
    pattern_range_end(lo);
    return;
  }
  // A bare name becomes a binding unless `::`, a parenthesis or brace group, or `!` with a group
  // follows. `None` alone is therefore PatIdent, since syntax cannot tell a constant from a new
  // variable.
  if (t->is_ident(sym::kw_ref) || t->is_ident(sym::kw_mut) ||
      (at_ident() && !at_op_at(1, "::") && !at_group(Delimiter::Parenthesis, 1) &&
       !at_group(Delimiter::Brace, 1) && !(at_punct('!', 1) && nth(2) && nth(2)->is_group()))) {
    eat_kw(sym::kw_ref);
    eat_kw(sym::kw_mut);
    if (at_kw(sym::kw_self))
      bump();
    else
      expect_ident();
    if (at_punct('@')) {
      bump();
      // `x @ 1 | 2` binds only `1`. In `x @ 1..=5` this call already takes the whole range, so the
      // range check below finds nothing.
      pattern_no_alt();
    }
    Completed lo = complete(m, NodeKind::PatIdent);
    pattern_range_end(lo);
    return;
  }
  if (captured_path) {
    enter(Delimiter::None);
    path(PathStyle::Expr);
    leave();
  } else {
    if (!at_path_start()) fail_here(msg::expected_pattern);
    path(PathStyle::Expr);
  }
  if (at_group(Delimiter::Parenthesis)) {
    enter(Delimiter::Parenthesis);
    while (!at_end()) {
      pattern();
      if (!eat_punct(',')) break;
    }
    leave();
    complete(m, NodeKind::PatTupleStruct);
    return;
  }
  if (at_group(Delimiter::Brace)) {
    enter(Delimiter::Brace);
    while (!at_end()) {
      Marker f = start();
      outer_attrs();
      if (at_op("..")) {
        bump_n(2);
        complete(f, NodeKind::PatRest);
      } else {
        // A colon that is joint with a second one is `::`, not a field separator. Literals are
        // allowed for tuple indices, as in `S { 0: x }`.
        if ((at_any_ident() || at_literal()) && at_punct(':', 1) &&
            !(nth(1)->spacing() == Spacing::Joint && at_punct(':', 2))) {
          bump_n(2);
          pattern();
        } else {
          // Shorthand such as `S { ref mut x }`: the PatIdent sits inside the PatField, and `box`
          // gets no PatBox node here.
          Marker s = start();
          eat_kw(sym::kw_box);
          eat_kw(sym::kw_ref);
          eat_kw(sym::kw_mut);
          expect_ident();
          complete(s, NodeKind::PatIdent);
        }
        complete(f, NodeKind::PatField);
      }
      if (!eat_punct(',')) break;
    }
    leave();
    complete(m, NodeKind::PatStruct);
    return;
  }
  if (at_macro_bang()) {
    // A second marker at the same position lets the macro start at the path already read, while
    // `m` remains open for PatMacro.
    macro_tail(Marker{m.pos});
    complete(m, NodeKind::PatMacro);
    return;
  }
  Completed lo = complete(m, NodeKind::PatPath);
  pattern_range_end(lo);
}

// After a range's lower bound: ('..=' | '...' | '..') RangeEnd?   `0..=9`, `'a'..='z'`, `5..`
void Parser::pattern_range_end(Completed lo) {
  size_t n = at_op("..=") || at_op("...") ? 3 : at_op("..") ? 2 : 0;
  if (n == 0) return;
  // The lower bound is already complete, so the range is opened in front of it and takes it in as
  // a child.
  Marker m = precede(lo);
  bump_n(n);
  // `5..` may end here, but `5..=` must have a bound, so range_upper() is called without looking
  // and fails if none follows.
  if (n == 3 || at_range_upper()) range_upper();
  complete(m, NodeKind::PatRange);
}

// Decides whether the optional bound after `..` is present. At the end of a group it returns
// false, which leaves `[a, ..]` a rest pattern.
bool Parser::at_range_upper() const {
  const Token* t = peek();
  return t &&
         (t->is_literal() || (t->is_punct('-') && at_literal(1)) || t->is_group(Delimiter::None) ||
          ((at_ident() || at_path_start()) && !t->is_punct('<') && !at_op("..")));
}

// RangeEnd = '-'? Literal | Path | Group(RangeEnd)
void Parser::range_upper() {
  if (at_stack_limit()) return on_fresh_stack([&] { range_upper(); });
  Marker e = start();
  if (at_group(Delimiter::None)) {
    // The group's content is read by this same rule, so a captured bound may be a literal, a path
    // or another group.
    read_captured(&Parser::range_upper);
    complete(e, NodeKind::PatGroup);
  } else if (at_literal() || at_punct('-')) {
    eat_punct('-');
    if (!at_literal()) fail_here(msg::expected_pattern);
    bump();
    complete(e, NodeKind::PatLit);
  } else {
    path(PathStyle::Expr);
    complete(e, NodeKind::PatPath);
  }
}

}  // namespace quillow::parser
