#include "src/attr/instrument_args.h"

#include "src/attr/attr_messages.h"
#include "src/attr/attr_symbols.h"
#include "src/attr/kw.h"

namespace quillow {

Result<LitStrOrIdent> parse_lit_str_or_ident(ParseStream& s) {
  if (s.peek_str_lit()) return LitStrOrIdent::lit_str(*s.parse_str_lit());
  Result<Token> ident = s.parse_ident();
  if (!ident) return std::move(ident).error();
  return LitStrOrIdent::ident(*ident);
}

template <class Keyword>
Result<StrArg<Keyword>> StrArg<Keyword>::parse(ParseStream& s) {
  QUILLOW_TRY(Keyword::parse(s));
  QUILLOW_TRY(s.parse_punct('='));
  Result<LitStrOrIdent> value = parse_lit_str_or_ident(s);
  if (!value) return std::move(value).error();
  return StrArg{std::move(value).value()};
}

template <class Keyword>
Result<ExprArg<Keyword>> ExprArg<Keyword>::parse(ParseStream& s) {
  QUILLOW_TRY(Keyword::parse(s));
  QUILLOW_TRY(s.parse_punct('='));
  Result<ArgExpr> value = parse_arg_expr(s);
  if (!value) return std::move(value).error();
  return ExprArg{std::move(value).value()};
}

template struct StrArg<kw::name>;
template struct StrArg<kw::target>;
template struct ExprArg<kw::parent>;
template struct ExprArg<kw::follows_from>;

TokenStream InstrumentArgs::target() const {
  TokenStream out;
  if (explicit_target) {
    explicit_target->to_tokens(out);
    return out;
  }
  // By its full path, which a `module_path` macro of the user's cannot shadow. Tokens at the
  // call site resolve in the macro's edition, so `::core` is the core crate in a 2015 crate too.
  Span cs = Span::call_site();
  out.op("::", cs).ident(sym::core, cs).op("::", cs);
  out.ident(sym::module_path, cs).punct('!', Spacing::Alone, cs);
  out.group(Delimiter::Parenthesis, TokenSlice(), cs);
  return out;
}

namespace {

// Fails at the next token when `present`: the keyword or literal of the refused argument.
Status refuse_if(bool present, const ParseStream& s, std::string_view message) {
  if (present) return Error(s.peek()->open, std::string(message));
  return ok_status();
}

template <class T>
Status store(Result<T> parsed, std::optional<T>& into) {
  if (!parsed) return std::move(parsed).error();
  into = std::move(parsed).value();
  return ok_status();
}

// Parses a `keyword = value` argument and stores its value.
template <class Arg, class T>
Status store_value(ParseStream& s, std::optional<T>& into) {
  Result<Arg> arg = Arg::parse(s);
  if (!arg) return std::move(arg).error();
  into = std::move(arg)->value;
  return ok_status();
}

// Skips the token tree that holds the next token: the token itself, a whole delimited group, or
// the none-delimited group (a `macro_rules!` capture) the next token is in.
void skip_tree(ParseStream& s) {
  const Token* next = s.peek();
  const Token* tree = s.peek_tree();
  while (tree + tree->extent() <= next) tree += tree->extent();  // empty invisible groups
  s.advance_to(tree + tree->extent());
}

// One argument of the list; the order of the tests is the order of the lookahead's message.
Status parse_argument(ParseStream& s, InstrumentArgs& args) {
  Lookahead la(s);
  if (peek_keyword<kw::name>(la)) {
    QUILLOW_TRY(refuse_if(args.name.has_value(), s, msg::single_name));
    QUILLOW_TRY((store_value<StrArg<kw::name>>(s, args.name)));
  } else if (la.peek_str_lit()) {
    QUILLOW_TRY(refuse_if(args.name.has_value(), s, msg::single_name));
    QUILLOW_TRY(store(parse_lit_str_or_ident(s), args.name));
  } else if (peek_keyword<kw::target>(la)) {
    QUILLOW_TRY(refuse_if(args.explicit_target.has_value(), s, msg::single_target));
    QUILLOW_TRY((store_value<StrArg<kw::target>>(s, args.explicit_target)));
  } else if (peek_keyword<kw::parent>(la)) {
    QUILLOW_TRY(refuse_if(args.parent.has_value(), s, msg::single_parent));
    QUILLOW_TRY((store_value<ExprArg<kw::parent>>(s, args.parent)));
  } else if (peek_keyword<kw::follows_from>(la)) {
    QUILLOW_TRY(refuse_if(args.follows_from.has_value(), s, msg::single_follows_from));
    QUILLOW_TRY((store_value<ExprArg<kw::follows_from>>(s, args.follows_from)));
  } else if (peek_keyword<kw::level>(la)) {
    QUILLOW_TRY(refuse_if(args.explicit_level.has_value(), s, msg::single_level));
    QUILLOW_TRY(store(parse_level(s), args.explicit_level));
  } else if (peek_keyword<kw::skip>(la)) {
    QUILLOW_TRY(refuse_if(!args.skips.names.empty(), s, msg::single_skip));
    QUILLOW_TRY(refuse_if(args.skip_all, s, msg::skip_or_skip_all));
    Result<Skips> skips = parse_skips(s);
    if (!skips) return std::move(skips).error();
    args.skips = std::move(skips).value();
  } else if (peek_keyword<kw::skip_all>(la)) {
    QUILLOW_TRY(refuse_if(args.skip_all, s, msg::single_skip_all));
    QUILLOW_TRY(refuse_if(!args.skips.names.empty(), s, msg::skip_or_skip_all));
    s.advance();
    args.skip_all = true;
  } else if (peek_keyword<kw::fields>(la)) {
    QUILLOW_TRY(refuse_if(args.fields.has_value(), s, msg::single_fields));
    QUILLOW_TRY(store(parse_fields(s), args.fields));
  } else if (peek_keyword<kw::err>(la)) {
    Span word = s.peek()->span;
    s.advance();
    QUILLOW_TRY(store(parse_event_args(s), args.err_event));
    args.err_event->word = word;
  } else if (peek_keyword<kw::ret>(la)) {
    Span word = s.peek()->span;
    s.advance();
    QUILLOW_TRY(store(parse_event_args(s), args.ret_event));
    args.ret_event->word = word;
  } else if (la.peek_punct(',')) {
    s.advance();
  } else {
    // Unrecognized input is remembered for a warning, and one token tree is skipped.
    args.pending_warnings.push_back(la.error());
    skip_tree(s);
  }
  return ok_status();
}

}  // namespace

Result<InstrumentArgs> parse_instrument_args(ParseStream& s) {
  InstrumentArgs args;
  while (!s.is_empty()) QUILLOW_TRY(parse_argument(s, args));
  return args;
}

Result<InstrumentArgs> parse_instrument_args(TokenSlice tokens) {
  return parse_whole(tokens, [](ParseStream& s) { return parse_instrument_args(s); });
}

}  // namespace quillow
