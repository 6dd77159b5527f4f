/*
 * Builds the `MaybeItemFn` record by two routes. The lenient one reads tokens piece by piece and
 * keeps the body unparsed, so a body that is not valid Rust still passes; its handles point into
 * trees the record owns. The strict one takes handles from an already parsed function, owns no
 * tree, and prints the body's statements back to tokens.
 */
#include "src/expand/item_fn.h"

#include "syntax/parse_stream.h"
#include "syntax/tree/parse.h"
#include "syntax/tree/views.h"

namespace quillow {
namespace {

// Only looks ahead, consuming nothing. In `#![..]` the token after `#` is `!`, not a bracket
// group, so an inner attribute does not match.
bool at_outer_attr(const ParseStream& s) {
  const Token* next = s.peek_nth(1);
  return s.peek_punct('#') && next && next->is_group(Delimiter::Bracket);
}

bool at_inner_attr(const ParseStream& s) {
  const Token* bang = s.peek_nth(1);
  const Token* next = s.peek_nth(2);
  return s.peek_punct('#') && bang && bang->is_punct('!') && next &&
         next->is_group(Delimiter::Bracket);
}

// The pieces are parsed into trees of their own, kept in `owned_trees`; the handles are taken
// once every tree is in place.
Result<MaybeItemFn> parse_lenient(ParseStream& s) {
  MaybeItemFn f;
  std::vector<Syntax>& trees = f.owned_trees;
  size_t outer = 0;
  while (at_outer_attr(s)) {
    Result<Syntax> a = parse_piece(Piece::OuterAttr, s);
    if (!a) return std::move(a).error();
    trees.push_back(std::move(a).value());
    ++outer;
  }
  Result<Syntax> vis = parse_piece(Piece::Visibility, s);
  if (!vis) return std::move(vis).error();
  trees.push_back(std::move(vis).value());
  Result<Syntax> sig = parse_piece(Piece::Signature, s);
  if (!sig) return std::move(sig).error();
  trees.push_back(std::move(sig).value());
  // Inner attributes only here, between the signature and the braces; those inside the braces
  // stay in the body.
  while (at_inner_attr(s)) {
    Result<Syntax> a = parse_piece(Piece::InnerAttr, s);
    if (!a) return std::move(a).error();
    trees.push_back(std::move(a).value());
  }
  // Checked before the token is taken, so `body` below is a brace group; a declaration ending in
  // `;` fails here.
  if (!s.peek_group(Delimiter::Brace)) return expected_group(s.cursor(), Delimiter::Brace);
  const Token* body = s.peek();
  s.advance();
  f.brace_span = body->span;
  f.brace_open = body->open;
  f.brace_close = body->close;
  f.body_tokens = TokenStream(TokenSlice::content(body));
  f.body_withheld = body->is_withheld();

  // Relies on the push order above: with two outer attributes and one inner, trees 0 and 1 are
  // outer, 2 is the visibility, 3 the signature and 4 the inner one.
  size_t i = 0;
  for (; i < outer; ++i) f.outer_attributes.push_back(trees[i].root());
  f.visibility = trees[i++].root();
  f.signature = trees[i++].root();
  for (; i < trees.size(); ++i) f.inner_attributes.push_back(trees[i].root());
  return f;
}

}  // namespace

Result<MaybeItemFn> parse_maybe_item_fn(TokenSlice tokens) {
  return parse_whole(tokens, [](ParseStream& s) { return parse_lenient(s); });
}

MaybeItemFn maybe_item_fn_from(NodeRef item_fn) {
  MaybeItemFn f;
  for (NodeRef attr : item_fn.children_of(NodeKind::Attr))
    (attr_is_inner(attr) ? f.inner_attributes : f.outer_attributes).push_back(attr);
  f.visibility = item_fn.child(NodeKind::Visibility);
  f.signature = item_fn.child(NodeKind::Signature);
  NodeRef block = item_fn.child(NodeKind::Block);
  const Token* braces = block.group();
  f.brace_span = braces ? braces->span : Span::call_site();
  f.brace_open = braces ? braces->open : Span::call_site();
  f.brace_close = braces ? braces->close : Span::call_site();
  f.body_withheld = braces && braces->is_withheld();
  // Attributes found in the block follow those taken from the item, and are kept out of
  // `body_tokens` so that they are not emitted twice.
  for (NodeRef n : block.child_nodes()) {
    if (n.is(NodeKind::Attr))
      f.inner_attributes.push_back(n);
    else
      n.print(f.body_tokens);
  }
  return f;
}

}  // namespace quillow
