#include "src/expand/instrument_body.h"

#include "syntax/quote.h"

namespace quillow {

GeneratedNames generated_names(TokenSlice param_tokens) {
  auto free_name = [&](std::string_view base) {
    std::string name(base);
    // Every record, group contents included: a name may be bound deep inside a pattern.
    auto taken = [&] {
      for (const Token* t = param_tokens.data(); t != param_tokens.data_end(); ++t)
        if (t->is_ident() && !t->is_raw() && t->symbol().text() == name) return true;
      return false;
    };
    while (taken()) name += '_';
    return Token::ident(intern(name), Span::call_site());
  };
  return GeneratedNames{free_name("__quillow_attr_span"), free_name("__quillow_attr_guard")};
}

namespace {

TokenStream level_tokens(const Level& level) {
  TokenStream out;
  level.to_tokens(out);
  return out;
}

// The error displayed unless `Debug` is asked for. The value is written as the call that the
// sigils `%e` and `?e` stand for, which the runtime's macros read in one pass without rewriting
// the field list first.
TokenStream error_event(const BodyParts& p) {
  static const Template kDisplay{
      "::quillow::event!(target: $target, $level, error = ::quillow::field::display(&e))"};
  static const Template kDebug{
      "::quillow::event!(target: $target, $level, error = ::quillow::field::debug(&e))"};
  const EventArgs& args = **p.err_event;
  TokenStream level = level_tokens(args.level(Level::error()));
  const Template& t = args.mode == FormatMode::Debug ? kDebug : kDisplay;
  return t.expand(Span::call_site(), {{"target", p.target}, {"level", level}});
}

// The returned value debug-formatted unless `Display` is asked for, written as for the error.
TokenStream return_event(const BodyParts& p) {
  static const Template kDisplay{
      "::quillow::event!(target: $target, $level, return = ::quillow::field::display(&x))"};
  static const Template kDebug{
      "::quillow::event!(target: $target, $level, return = ::quillow::field::debug(&x))"};
  const EventArgs& args = **p.ret_event;
  TokenStream level = level_tokens(args.level(p.level));
  const Template& t = args.mode == FormatMode::Display ? kDisplay : kDebug;
  return t.expand(Span::call_site(), {{"target", p.target}, {"level", level}});
}

// The prelude's `if` (and the async form's `let` of the span) allows clippy's pedantic lint about
// uses of `_name` bindings: the span records a parameter such as `_unused` by its name, and that
// use is the attribute's, not the body's. Around the body there is no lint attribute: a `warn`
// would override the user's own `allow`, an `allow` would hide the body's findings, and either is
// refused under a `forbid`. Paths are written from `::core`, which needs no prelude and is there
// in `no_std` crates too; written at the call site, they resolve in the macro's edition, so in a
// 2015 crate as well.
TokenStream sync_body(const BodyParts& p, const TokenStream& err, const TokenStream& ret) {
  static const Template kPrelude{
      "let $span; let $guard; "
      "#[allow(clippy::used_underscore_binding)] "
      "if ::quillow::level_enabled!($level) "
      "    || ::quillow::if_log_enabled!($level, { true } else { false }) { "
      "  $span = $span_expr; "
      "  $follows_from_stmt "
      "  $guard = $span.enter(); "
      "}"};
  static const Template kPlain{"{ $prelude $body }"};
  static const Template kReturn{
      "$prelude "
      "let x = $call; "
      "$return_event; "
      "x"};
  static const Template kError{
      "$prelude "
      "match $call { "
      "  ::core::result::Result::Ok(x) => "
      "::core::result::Result::Ok(x), "
      "  ::core::result::Result::Err(e) => { $error_event; ::core::result::Result::Err(e) } "
      "}"};
  static const Template kBoth{
      "$prelude "
      "match $call { "
      "  ::core::result::Result::Ok(x) => { $return_event; "
      "::core::result::Result::Ok(x) }, "
      "  ::core::result::Result::Err(e) => { $error_event; ::core::result::Result::Err(e) } "
      "}"};
  // The body runs as a closure called once. It goes through the runtime's function that takes
  // an `FnOnce`, so that the closure is checked as one: called directly, it would be an `FnMut`,
  // and a body returning a borrow taken through a `&mut` parameter would not compile. A function
  // of the runtime rather than one defined here: an item inside every function is one more item
  // for the compiler to check, per function.
  //
  // A closure of the 2021 edition captures the places it uses, not whole variables: a body that
  // assigns to a `Copy` field of a parameter taken by value (`g.n = 0`) would assign to the
  // closure's copy of that field, and the parameter would be dropped with the old value. Naming
  // every parameter binding whole first makes the closure take each as a whole, as the function
  // itself does.
  static const Template kCall{
      "::quillow::__private::call_once(move || { $( let _ = $whole; )? $statements })"};
  const GeneratedNames& n = *p.names;
  // The wrapped body is one block, whose statements become the closure's; the binding of the
  // parameters goes first.
  const Token* first = p.body.data();
  bool one_block =
      !p.body.empty() && first->is_group(Delimiter::Brace) && first->extent() == p.body.records();
  TokenSlice statements = one_block ? TokenSlice::content(first) : p.body;
  TokenStream call =
      kCall.expand(p.body_span, {{"whole", p.whole_params}, {"statements", statements}});
  TokenStream level = level_tokens(p.level);
  TokenStream prelude =
      kPrelude.expand(Span::call_site(), {{"level", level},
                                          {"span_expr", p.span_expr},
                                          {"follows_from_stmt", p.follows_from_stmt},
                                          {"span", n.span},
                                          {"guard", n.guard}});
  const Template& t =
      err.empty() ? (ret.empty() ? kPlain : kReturn) : (ret.empty() ? kError : kBoth);
  return t.expand(p.body_span, {{"prelude", prelude},
                                {"body", p.body},
                                {"call", call},
                                {"return_event", ret},
                                {"error_event", err}});
}

TokenStream async_body(const BodyParts& p, const TokenStream& err, const TokenStream& ret) {
  static const Template kPlain{"async move $body"};
  static const Template kReturn{"async move { let x = async move $body.await; $return_event; x }"};
  static const Template kError{
      "async move { "
      "  match async move $body.await { "
      "    ::core::result::Result::Ok(x) => "
      "::core::result::Result::Ok(x), "
      "    ::core::result::Result::Err(e) => { $error_event; ::core::result::Result::Err(e) } "
      "  } "
      "}"};
  static const Template kBoth{
      "async move { "
      "  let __match_scrutinee = async move $body.await; "
      "  match __match_scrutinee { "
      "    ::core::result::Result::Ok(x) => { $return_event; "
      "::core::result::Result::Ok(x) }, "
      "    ::core::result::Result::Err(e) => { $error_event; ::core::result::Result::Err(e) } "
      "  } "
      "}"};
  // The causes are taken before the future is built, since the future may move the parameters
  // they borrow. The future is instrumented even when the span is disabled, where entering it
  // does nothing: one `.await` instead of one in each branch of a test of the span spares the
  // compiler a second await of the future in every asynchronous function.
  static const Template kOuter{
      "#[allow(clippy::used_underscore_binding)] let $span = $span_expr; "
      "$( if !$span.is_disabled() { $follows_from_stmt } )? "
      "let __quillow_instrument_future = $future; "
      "::quillow::Instrument::instrument(__quillow_instrument_future, $span).await"};
  const Template& t =
      err.empty() ? (ret.empty() ? kPlain : kReturn) : (ret.empty() ? kError : kBoth);
  TokenStream future =
      t.expand(p.body_span, {{"body", p.body}, {"return_event", ret}, {"error_event", err}});
  return kOuter.expand(Span::call_site(), {{"span_expr", p.span_expr},
                                           {"future", future},
                                           {"follows_from_stmt", p.follows_from_stmt},
                                           {"span", p.names->span}});
}

}  // namespace

TokenStream instrument_body(const BodyParts& parts) {
  GeneratedNames usual;
  BodyParts p = parts;
  if (!p.names) {
    usual = generated_names(TokenSlice());
    p.names = &usual;
  }
  TokenStream err = p.err_event && *p.err_event ? error_event(p) : TokenStream();
  TokenStream ret = p.ret_event && *p.ret_event ? return_event(p) : TokenStream();
  return p.is_async ? async_body(p, err, ret) : sync_body(p, err, ret);
}

}  // namespace quillow
