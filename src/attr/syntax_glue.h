#pragma once
// The expressions and paths that the argument language holds, read with the syntax-tree parser.

#include "syntax/error.h"
#include "syntax/parse_stream.h"
#include "syntax/token.h"
#include "syntax/tree/tree.h"

namespace quillow {

// An expression written in the argument list (`parent = ...`, `follows_from = ...`, a field's
// value), as its syntax tree.
class ArgExpr {
 public:
  explicit ArgExpr(Syntax syntax) : syntax_(std::move(syntax)) {}
  void to_tokens(TokenStream& out) const { syntax_.root().print(out); }
  const Syntax& syntax() const { return syntax_; }
  // For rewriting identifiers and types in place.
  Syntax& syntax() { return syntax_; }

 private:
  Syntax syntax_;
};

// Parses one expression at the stream's position.
Result<ArgExpr> parse_arg_expr(ParseStream& s);

// Parses a path (`Level::WARN`, `quillow::Level::WARN`, `MY_LEVEL`) and returns its tokens.
Result<TokenStream> parse_path_tokens(ParseStream& s);

}  // namespace quillow
