#pragma once
// The expressions and paths that the argument language holds, read with the syntax-tree parser.

#include "syntax/error.h"
#include "syntax/parse_stream.h"
#include "syntax/token.h"

namespace quillow {

// An expression written in the argument list (`parent = ...`, `follows_from = ...`, a field's
// value). INTERIM: kept as its tokens until the syntax-tree parser provides expression trees.
class ArgExpr {
 public:
  explicit ArgExpr(TokenStream tokens) : tokens_(std::move(tokens)) {}
  void to_tokens(TokenStream& out) const { out.append(tokens_); }
  const TokenStream& tokens() const { return tokens_; }

 private:
  TokenStream tokens_;
};

// Parses one expression at the stream's position.
Result<ArgExpr> parse_arg_expr(ParseStream& s);

// Parses a path (`Level::WARN`, `quillow::Level::WARN`, `MY_LEVEL`) and returns its tokens.
Result<TokenStream> parse_path_tokens(ParseStream& s);

}  // namespace quillow
