/*
 * Builds one and the same function record by two routes. The lenient route consumes a token stream
 * piece by piece in source order, stops at the first error and takes the brace group whole, so
 * syntax errors in the body do not make it fail. The strict route starts from a finished tree,
 * copies the pieces out and prints the statements back to tokens.
 */
#include "src/lib/item_fn.h"

#include "syntax/parse_stream.h"
#include "syntax/tree/parse.h"
#include "syntax/tree/views.h"

namespace quillow {
namespace {

// Peeks without consuming. `#![x]` does not match, since `!` rather than a bracket group follows
// the `#`.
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

Result<MaybeItemFn> parse_lenient(ParseStream& s) {
  MaybeItemFn f;
  while (at_outer_attr(s)) {
    Result<Syntax> a = parse_piece(Piece::OuterAttr, s);
    if (!a) return std::move(a).error();
    f.outer_attributes.push_back(std::move(a).value());
  }
  Result<Syntax> vis = parse_piece(Piece::Visibility, s);
  if (!vis) return std::move(vis).error();
  f.visibility = std::move(vis).value();
  Result<Syntax> sig = parse_piece(Piece::Signature, s);
  if (!sig) return std::move(sig).error();
  f.signature = std::move(sig).value();
  // Inner attributes only here, between the signature and the braces; those inside the braces
  // stay in the body.
  while (at_inner_attr(s)) {
    Result<Syntax> a = parse_piece(Piece::InnerAttr, s);
    if (!a) return std::move(a).error();
    f.inner_attributes.push_back(std::move(a).value());
  }
  if (!s.peek_group(Delimiter::Brace)) return expected_group(s.cursor(), Delimiter::Brace);
  // Taken before the advance, after which `peek` no longer gives the brace group.
  const Token* body = s.peek();
  s.advance();
  f.brace_span = body->span;
  f.body_tokens = TokenStream(TokenSlice::content(body));
  return f;
}

}  // namespace

Result<MaybeItemFn> parse_maybe_item_fn(TokenSlice tokens) {
  return parse_whole(tokens, [](ParseStream& s) { return parse_lenient(s); });
}

MaybeItemFn maybe_item_fn_from(NodeRef item_fn) {
  MaybeItemFn f;
  for (NodeRef attr : item_fn.children_of(NodeKind::Attr))
    (attr_is_inner(attr) ? f.inner_attributes : f.outer_attributes)
        .push_back(Syntax::copy_of(attr));
  NodeRef vis = item_fn.child(NodeKind::Visibility);
  f.visibility = vis ? Syntax::copy_of(vis) : Syntax::empty_node(NodeKind::Visibility);
  f.signature = Syntax::copy_of(item_fn.child(NodeKind::Signature));
  NodeRef block = item_fn.child(NodeKind::Block);
  const Token* braces = block.group();
  f.brace_span = braces ? braces->span : Span::call_site();
  // For `{ #![a] g() }` the record gets `#![a]` as an inner attribute and `g()` as its body,
  // whereas the lenient route leaves both in the body tokens.
  for (NodeRef n : block.child_nodes()) {
    if (n.is(NodeKind::Attr))
      f.inner_attributes.push_back(Syntax::copy_of(n));
    else
      n.print(f.body_tokens);
  }
  return f;
}

}  // namespace quillow
