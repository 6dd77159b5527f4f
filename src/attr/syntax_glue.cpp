#include "src/attr/syntax_glue.h"

#include "syntax/tree/parse.h"

namespace quillow {
Result<ArgExpr> parse_arg_expr(ParseStream& s) {
  Result<Syntax> e = parse_piece(Piece::Expr, s);
  if (!e) return std::move(e).error();
  return ArgExpr(std::move(e).value());
}

// True when the invisible group `g` (a `macro_rules!` capture such as `$level:path`) holds
// exactly one path, possibly inside further invisible groups.
bool holds_one_path(const Token* g, int depth = 0) {
  TokenSlice inner = TokenSlice::content(g);
  if (!inner.empty() && inner.data()->is_group(Delimiter::None) &&
      inner.data() + inner.data()->extent() == inner.data_end())
    return depth < 16 && holds_one_path(inner.data(), depth + 1);
  Result<PieceParse> r = parse_piece(Piece::TypePath, inner, g->close);
  return r && r->rest == inner.data_end();
}

Result<TokenStream> parse_path_tokens(ParseStream& s) {
  // A captured path arrives as an invisible group; it is kept as the group, which the compiler
  // reads as the path it holds.
  const Token* tree = s.peek_tree();
  if (tree && tree->is_group(Delimiter::None) && holds_one_path(tree)) {
    s.advance_to(tree + tree->extent());
    return TokenStream(TokenSlice::tree(tree));
  }
  Result<Syntax> p = parse_piece(Piece::TypePath, s);
  if (!p) return std::move(p).error();
  return p->tokens();
}

}  // namespace quillow
