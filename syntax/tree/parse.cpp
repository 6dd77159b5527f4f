/*
 * Turns token slices into syntax trees by choosing which grammar method of `Parser` to start from.
 * Each parse hands a small lambda to `run`, which gives back the tree together with the first
 * unread token. Whole-input parses then go through `whole`, which makes a leftover token an error,
 * while piece parses return that position or move the caller's stream to it.
 */
#include "syntax/tree/parse.h"

#include "syntax/tree/parser.h"

namespace quillow {

namespace {

using parser::Parser;

// Runs `body` on a fresh parser and tree; failures raised inside come back as error values.
template <class F>
Result<PieceParse> run(TokenSlice tokens, Span scope, F&& body, bool whole_input = false) {
  Tree tree;
  // A whole parse copies every input token once, so this is its exact need.
  if (whole_input) tree.tokens.reserve(tokens.records());
  try {
    Parser p(tokens, scope, tree);
    body(p);
    // Points into the caller's tokens, not into `tree`, so it outlives the move of the tree below
    // but not the caller's tokens.
    const Token* rest = p.pos();
    p.finish_root();
    return PieceParse{Syntax(std::move(tree)), rest};
  } catch (parser::ParseFailure& f) {
    return std::move(f.error);
  }
}

Result<Syntax> whole(Result<PieceParse> r, TokenSlice tokens) {
  if (!r) return std::move(r).error();
  // If only `a` of `a b` was read, `rest` is at `b` and the error takes its span; at the end there
  // is no token to dereference.
  if (r->rest != tokens.data_end()) return Error(r->rest->span, std::string(msg::unexpected_token));
  return std::move(r->syntax);
}

}  // namespace

Result<Syntax> parse_fn_item(TokenSlice tokens) {
  return whole(run(
                   tokens, Span::call_site(),
                   [](Parser& p) {
                     // Taken before the attributes and visibility, so that they become children of
                     // the node that `fn_item` builds from `m`.
                     auto m = p.start();
                     p.assume_trait_items();
                     p.outer_attrs();
                     p.opt_visibility();
                     p.fn_item(m, true);
                   },
                   true),
               tokens);
}

Result<Syntax> parse_file(TokenSlice tokens, Span scope) {
  return whole(run(
                   tokens, scope,
                   [](Parser& p) {
                     auto m = p.start();
                     p.inner_attrs();
                     p.items_until_end();
                     p.complete(m, NodeKind::SourceFile);
                   },
                   true),
               tokens);
}

Result<Syntax> parse_piece(Piece piece, ParseStream& s) {
  Result<PieceParse> r = parse_piece(piece, s.remaining(), s.scope());
  if (!r) return std::move(r).error();
  // Reached only on success, so a failed parse does not advance the stream.
  s.advance_to(r->rest);
  return std::move(r->syntax);
}

Result<PieceParse> parse_piece(Piece piece, TokenSlice remaining, Span scope) {
  return run(remaining, scope, [piece](Parser& p) {
    switch (piece) {
      case Piece::Expr:
        p.expr();
        break;
      case Piece::Type:
        p.type();
        break;
      case Piece::Path:
        p.path(Parser::PathStyle::Expr);
        break;
      case Piece::TypePath:
        p.path(Parser::PathStyle::Type);
        break;
      case Piece::Pattern:
        // One node results: a lone alternative is not wrapped in `PatOr`.
        p.pattern();
        break;
      case Piece::Stmt:
        p.stmt();
        break;
      case Piece::Item:
        p.item();
        break;
      case Piece::OuterAttr:
        if (!p.at_outer_attr()) p.fail(expected_punct(p.cursor(), "#"));
        p.attr();
        break;
      case Piece::InnerAttr:
        if (!p.at_inner_attr()) p.fail(expected_punct(p.cursor(), "#"));
        p.attr();
        break;
      case Piece::Visibility:
        // Starting and completing with nothing read in between gives a node without children, so
        // the tree still gets a root.
        if (!p.opt_visibility()) p.complete(p.start(), NodeKind::Visibility);
        break;
      case Piece::Signature:
        p.assume_trait_items();
        p.signature();
        break;
      case Piece::Block:
        p.block();
        break;
    }
  });
}

}  // namespace quillow
