#include "src/attr/syntax_glue.h"

#include "syntax/tree/parse.h"

namespace quillow {
namespace {

Result<Syntax> parse_at(Piece piece, ParseStream& s) {
  Result<PieceParse> r = parse_piece(piece, s.remaining(), s.scope());
  if (!r) return std::move(r).error();
  s.advance_to(r->rest);
  return std::move(r->syntax);
}

}  // namespace

Result<ArgExpr> parse_arg_expr(ParseStream& s) {
  Result<Syntax> e = parse_at(Piece::Expr, s);
  if (!e) return std::move(e).error();
  return ArgExpr(std::move(e).value());
}

Result<TokenStream> parse_path_tokens(ParseStream& s) {
  Result<Syntax> p = parse_at(Piece::Path, s);
  if (!p) return std::move(p).error();
  return p->tokens();
}

}  // namespace quillow
