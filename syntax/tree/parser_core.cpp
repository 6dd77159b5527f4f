// The cursor, the tree builder and the error helpers of the parser.
#include <string>

#include "syntax/tree/parser.h"

namespace quillow::parser {

Parser::Parser(TokenSlice input, Span scope, Tree& tree)
    : pos_(input.data()), end_(input.data_end()), scope_(scope), tree_(tree) {}

// Counts trees, not records: `extent` steps over a group together with its content. In `a (b c)
// d`, n = 2 gives `d`. The scope's end yields null, so lookahead does not leave the current group.
const Token* Parser::nth(size_t n) const {
  const Token* t = pos_;
  while (t < end_ && n > 0) {
    t += t->extent();
    --n;
  }
  return t < end_ ? t : nullptr;
}

bool Parser::at_punct(char c, size_t n) const {
  const Token* t = nth(n);
  return t && t->is_punct(c);
}

bool Parser::at_op(std::string_view op) const {
  return at_op_at(0, op);
}

// Each character but the last must be joint with the next. The spacing of the last is not checked,
// so `..` also matches at the start of `..=`; a caller that tells them apart has to test the
// longer operator first.
bool Parser::at_op_at(size_t n, std::string_view op) const {
  const Token* at = n == 0 ? pos_ : nth(n);
  if (!at || static_cast<size_t>(end_ - at) < op.size()) return false;
  for (size_t i = 0; i < op.size(); ++i) {
    const Token& t = at[i];
    if (!t.is_punct(op[i])) return false;
    if (i + 1 < op.size() && t.spacing() != Spacing::Joint) return false;
  }
  return true;
}

bool Parser::at_kw(Symbol s, size_t n) const {
  const Token* t = nth(n);
  return t && t->is_ident(s);
}

bool Parser::is_edition_word(const Token& t) {
  return t.is_ident(sym::kw_async) || t.is_ident(sym::kw_await) || t.is_ident(sym::kw_dyn) ||
         t.is_ident(sym::kw_try);
}

bool Parser::at_ident(size_t n) const {
  const Token* t = nth(n);
  if (!t || !t->is_ident()) return false;
  // `$crate` is not reserved, but names nothing: it only starts a path.
  if (t->is_raw() || is_edition_word(*t)) return true;
  return !is_reserved(t->symbol()) && !t->is_ident(sym::kw_dollar_crate);
}

bool Parser::at_any_ident(size_t n) const {
  const Token* t = nth(n);
  return t && t->is_ident();
}

bool Parser::at_group(Delimiter d, size_t n) const {
  const Token* t = nth(n);
  return t && t->is_group(d);
}

namespace {

// `'` joint and an identifier, at `t` of a scope ending at `end`.
bool is_plain_lifetime(const Token* t, const Token* end) {
  return t && t->is_punct('\'') && t->spacing() == Spacing::Joint && t + 1 < end && t[1].is_ident();
}

}  // namespace

bool Parser::at_lifetime(size_t n) const {
  const Token* t = nth(n);
  if (is_lifetime_group(t)) return true;
  return is_plain_lifetime(t, end_);
}

bool Parser::is_lifetime_group(const Token* t) {
  // A `$l:lifetime` capture: an invisible group of exactly the two tokens.
  return t && t->is_group(Delimiter::None) && t->value == 2 && is_plain_lifetime(t + 1, t + 3);
}

// Meaningful only where `at_lifetime(n)` holds, since anything but a captured lifetime gives 2.
size_t Parser::lifetime_trees(size_t n) const {
  return is_lifetime_group(nth(n)) ? 1 : 2;
}

bool Parser::at_literal(size_t n) const {
  const Token* t = nth(n);
  return t && t->is_literal();
}

// Everything pushed since the marker becomes the node's children, and one Node element replaces it
// at the same stack position. The node is added before the stack is cut because the span points
// into the stack. With the marker at 3 and 5 elements on the stack, elements 3 and 4 are folded
// and the new node sits at 3.
Completed Parser::complete(Marker m, NodeKind k) {
  uint32_t count = static_cast<uint32_t>(stack_.size() - m.pos);
  uint32_t id = tree_.add_node(k, std::span<const Elem>(stack_.data() + m.pos, count));
  stack_.resize(m.pos);
  stack_.push_back(Elem::make(Elem::Node, id));
  return Completed{m.pos};
}

// Finds the node through its stack slot, so `c` must not yet have been folded into an enclosing
// node.
void Parser::retag(Completed c, NodeKind k) {
  tree_.nodes[stack_[c.pos].index()].kind = k;
}

NodeKind Parser::kind_of(Completed c) const {
  return tree_.nodes[stack_[c.pos].index()].kind;
}

void Parser::bump() {
  if (pos_ >= end_) fail_unexpected();
  stack_.push_back(Elem::make(Elem::Tok, tree_.add_token(*pos_)));
  pos_ += pos_->extent();
}

void Parser::bump_n(size_t n) {
  for (size_t i = 0; i < n; ++i) bump();
}

void Parser::bump_opaque() {
  if (pos_ >= end_) fail_unexpected();
  // Iterative, so that deeply nested macro input costs no stack.
  const Token* stop = pos_ + pos_->extent();
  std::vector<const Token*> ends;
  for (const Token* t = pos_; t < stop; ++t) {
    // Groups ending at this record are closed before it is added, innermost first. In `((a) b)`
    // the records are 0 to 3: the inner group ends at 3 and closes just before `b`, while the
    // outer ends at 4 and is closed after the loop. An empty group closes on the next step.
    while (!ends.empty() && t == ends.back()) {
      stack_.push_back(Elem::make(Elem::Close, 0));
      ends.pop_back();
    }
    if (t->is_group()) {
      stack_.push_back(Elem::make(Elem::Open, tree_.add_token(*t)));
      ends.push_back(t + t->extent());
    } else {
      stack_.push_back(Elem::make(Elem::Tok, tree_.add_token(*t)));
    }
  }
  while (!ends.empty()) {
    stack_.push_back(Elem::make(Elem::Close, 0));
    ends.pop_back();
  }
  pos_ = stop;
}

void Parser::bump_rest_opaque() {
  while (!at_end()) bump_opaque();
}

void Parser::expect_punct(char c) {
  if (!at_punct(c)) {
    // The error helper takes text, so the character is made into a terminated string.
    char s[2] = {c, 0};
    fail(expected_punct(cursor(), s));
  }
  bump();
}

void Parser::expect_op(std::string_view op) {
  if (!at_op(op)) fail(expected_punct(cursor(), op));
  bump_n(op.size());
}

void Parser::expect_kw(Symbol s) {
  if (!at_kw(s)) fail(expected_keyword(cursor(), s.text()));
  bump();
}

void Parser::expect_ident() {
  if (!at_ident()) fail(expected_identifier(cursor()));
  bump();
}

void Parser::expect_any_ident() {
  if (!at_any_ident()) fail(error_at_cursor(cursor(), msg::expected_ident));
  bump();
}

bool Parser::eat_punct(char c) {
  if (!at_punct(c)) return false;
  bump();
  return true;
}

// The whole operator is matched before anything is consumed, so a false result leaves the cursor
// in place.
bool Parser::eat_op(std::string_view op) {
  if (!at_op(op)) return false;
  bump_n(op.size());
  return true;
}

bool Parser::eat_kw(Symbol s) {
  if (!at_kw(s)) return false;
  bump();
  return true;
}

void Parser::enter(Delimiter d) {
  const Token* g = peek();
  if (!g || !g->is_group(d)) fail(expected_group(cursor(), d));
  stack_.push_back(Elem::make(Elem::Open, tree_.add_token(*g)));
  // Saves the outer scope and the position after the group for `leave`. From here `end_` is the
  // end of the content, and errors at that end use the closing delimiter's span.
  levels_.push_back(Level{g + g->extent(), end_, scope_, d});
  pos_ = g + 1;
  end_ = g + g->extent();
  scope_ = g->close;
}

void Parser::leave() {
  // `l` refers into `levels_`, so the level is popped only after its fields have been restored.
  const Level& l = levels_.back();
  if (pos_ < end_) {
    std::string_view text = msg::unexpected_token_expected_paren;
    if (l.delimiter == Delimiter::Brace) text = msg::unexpected_token_expected_brace;
    if (l.delimiter == Delimiter::Bracket) text = msg::unexpected_token_expected_bracket;
    if (l.delimiter == Delimiter::None) text = msg::unexpected_token;
    fail(Error(pos_->span, std::string(text)));
  }
  stack_.push_back(Elem::make(Elem::Close, 0));
  pos_ = l.resume;
  end_ = l.end;
  scope_ = l.scope;
  levels_.pop_back();
}

// Takes a nesting level but does not switch stacks, so it fails if the current stack's levels are
// used up.
void Parser::read_captured(void (Parser::*read)()) {
  Depth d(*this);
  enter(Delimiter::None);
  (this->*read)();
  leave();
}

// Unwinds to `run` without undoing open levels or pending elements; the parser and its tree are
// dropped there.
void Parser::fail(Error e) {
  throw ParseFailure{std::move(e)};
}

void Parser::fail_here(std::string_view text) {
  fail(error_at_cursor(cursor(), text));
}

void Parser::fail_unexpected() {
  fail(lookahead_error(cursor(), std::span<const std::string_view>()));
}

Parser::Depth::Depth(Parser& p) : p_(p) {
  ++p_.depth_;
  // Two limits apply: total depth, and depth since the current stack took over. On the caller's
  // stack level 256 is accepted and 257 fails; after a switch at depth 256 the base is 256, so
  // levels up to 4352 fit.
  if (p_.depth_ > kMaxDepth || p_.depth_ - p_.stack_base_ > p_.stack_levels())
    p_.fail_here(msg::nesting_too_deep);
}

void Parser::finish_root() {
  // A whole parse produces exactly one node at the bottom of the stack.
  tree_.root = stack_.empty() ? Tree::kNone : stack_.back().index();
  stack_.clear();
}

}  // namespace quillow::parser
