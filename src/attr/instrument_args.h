#pragma once
// The parsed arguments of `#[instrument(...)]`.

#include <optional>
#include <variant>
#include <vector>

#include "src/attr/event_args.h"
#include "src/attr/fields.h"
#include "src/attr/level.h"
#include "src/attr/skips.h"
#include "src/attr/syntax_glue.h"
#include "syntax/error.h"
#include "syntax/parse_stream.h"

namespace quillow {

// A span name or target: a string literal or an identifier, emitted as the one token written.
class LitStrOrIdent {
 public:
  enum class Kind { LitStr, Ident };

  static LitStrOrIdent lit_str(Token t) { return LitStrOrIdent(Kind::LitStr, t); }
  static LitStrOrIdent ident(Token t) { return LitStrOrIdent(Kind::Ident, t); }

  Kind kind() const { return kind_; }
  const Token& token() const { return token_; }
  void to_tokens(TokenStream& out) const { out.push(token_); }

 private:
  LitStrOrIdent(Kind k, Token t) : kind_(k), token_(t) {}
  Kind kind_;
  Token token_;
};

// A string literal, else an identifier ("expected identifier" when neither is there).
Result<LitStrOrIdent> parse_lit_str_or_ident(ParseStream& s);

// `KEYWORD = LitStrOrIdent`, for `name` and `target`.
template <class Keyword>
struct StrArg {
  LitStrOrIdent value;
  static Result<StrArg> parse(ParseStream& s);
};

// `KEYWORD = expression`, for `parent` and `follows_from`.
template <class Keyword>
struct ExprArg {
  ArgExpr value;
  static Result<ExprArg> parse(ParseStream& s);
};

struct InstrumentArgs {
  std::optional<Level> explicit_level;
  std::optional<LitStrOrIdent> name;
  std::optional<LitStrOrIdent> explicit_target;
  std::optional<ArgExpr> parent;
  std::optional<ArgExpr> follows_from;
  Skips skips;
  bool skip_all = false;
  std::optional<Fields> fields;
  std::optional<EventArgs> err_event;
  std::optional<EventArgs> ret_event;
  // Unrecognized input, in order: each error is turned into a warning by `warnings()`.
  std::vector<Error> pending_warnings;

  // The written level, else INFO.
  Level level() const { return explicit_level ? *explicit_level : Level::info(); }
  // The written target, else `::core::module_path!()` at the call site.
  TokenStream target() const;
  // One brace group holding a deprecation-warning block per pending warning.
  TokenStream warnings() const;
};

// A statement that makes the compiler warn at `span` with `note`: the use of a constant marked
// deprecated, whose note carries the text.
TokenStream compile_warning(Span span, std::string_view note);

// Parses the argument list. Run it through `parse_whole` so that tokens left inside groups are
// reported.
Result<InstrumentArgs> parse_instrument_args(ParseStream& s);
// The whole-input parse of the attribute's argument tokens.
Result<InstrumentArgs> parse_instrument_args(TokenSlice args);

}  // namespace quillow
