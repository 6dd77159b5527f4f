#include "src/lib/item_fn.h"

#include "syntax/parse_stream.h"
#include "syntax/tree/parse.h"

namespace quillow {
namespace {

// Runs a piece parse at the stream's position and moves the stream past what it read.
Result<Syntax> piece(Piece kind, ParseStream& s) {
  Result<PieceParse> r = parse_piece(kind, s.remaining(), s.scope());
  if (!r) return std::move(r).error();
  s.advance_to(r->rest);
  return std::move(r->syntax);
}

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
    Result<Syntax> a = piece(Piece::OuterAttr, s);
    if (!a) return std::move(a).error();
    f.outer_attributes.push_back(std::move(a).value());
  }
  Result<Syntax> vis = piece(Piece::Visibility, s);
  if (!vis) return std::move(vis).error();
  f.visibility = std::move(vis).value();
  Result<Syntax> sig = piece(Piece::Signature, s);
  if (!sig) return std::move(sig).error();
  f.signature = std::move(sig).value();
  // Inner attributes only here, between the signature and the braces; those inside the braces
  // stay in the body.
  while (at_inner_attr(s)) {
    Result<Syntax> a = piece(Piece::InnerAttr, s);
    if (!a) return std::move(a).error();
    f.inner_attributes.push_back(std::move(a).value());
  }
  if (!s.peek_group(Delimiter::Brace)) return expected_group(s.cursor(), Delimiter::Brace);
  const Token* body = s.peek();
  s.advance();
  f.brace_span = body->span;
  f.body_tokens = TokenStream(TokenSlice::content(body));
  return f;
}

}  // namespace

const Token* fn_name_token(NodeRef signature) {
  bool after_fn = false;
  for (Elem e : signature.children()) {
    if (!e.is_token()) continue;
    const Token& t = signature.token_at(e);
    if (after_fn && t.is_ident()) return &t;
    after_fn = after_fn || t.is_ident(sym::kw_fn);
  }
  return nullptr;
}

bool is_inner_attr(NodeRef attr) {
  // `#` `!` `[...]`: the style is the second child.
  std::span<const Elem> kids = attr.children();
  return kids.size() > 1 && kids[1].is_token() && attr.token_at(kids[1]).is_punct('!');
}

Result<MaybeItemFn> parse_maybe_item_fn(TokenSlice tokens) {
  return parse_whole(tokens, [](ParseStream& s) { return parse_lenient(s); });
}

MaybeItemFn maybe_item_fn_from(NodeRef item_fn) {
  MaybeItemFn f;
  for (NodeRef attr : item_fn.children_of(NodeKind::Attr))
    (is_inner_attr(attr) ? f.inner_attributes : f.outer_attributes)
        .push_back(Syntax::copy_of(attr));
  NodeRef vis = item_fn.child(NodeKind::Visibility);
  f.visibility = vis ? Syntax::copy_of(vis) : Syntax::empty_node(NodeKind::Visibility);
  f.signature = Syntax::copy_of(item_fn.child(NodeKind::Signature));
  NodeRef block = item_fn.child(NodeKind::Block);
  const Token* braces = block.group();
  f.brace_span = braces ? braces->span : Span::call_site();
  for (NodeRef n : block.child_nodes()) {
    if (n.is(NodeKind::Attr))
      f.inner_attributes.push_back(Syntax::copy_of(n));
    else
      n.print(f.body_tokens);
  }
  return f;
}

}  // namespace quillow
