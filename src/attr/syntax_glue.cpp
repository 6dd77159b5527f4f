#include "src/attr/syntax_glue.h"

namespace quillow {

// INTERIM until the syntax-tree parser lands: an expression runs to the next top-level comma.
Result<ArgExpr> parse_arg_expr(ParseStream& s) {
  if (s.is_empty() || s.peek_punct(',')) return error_at_cursor(s.cursor(), "expected an expression");
  TokenStream tokens;
  while (const Token* t = s.peek_tree()) {
    if (t->is_punct(',')) break;
    tokens.append(TokenSlice::tree(t));
    s.advance_to(t + t->extent());
  }
  return ArgExpr(std::move(tokens));
}

// INTERIM until the syntax-tree parser lands: identifiers joined by `::`.
Result<TokenStream> parse_path_tokens(ParseStream& s) {
  TokenStream tokens;
  Result<Token> first = s.parse_ident();
  if (!first) return std::move(first).error();
  tokens.push(*first);
  while (s.peek_op("::")) {
    tokens.push(*s.advance());
    tokens.push(*s.advance());
    Result<Token> next = s.parse_any_ident();
    if (!next) return std::move(next).error();
    tokens.push(*next);
  }
  return tokens;
}

}  // namespace quillow
