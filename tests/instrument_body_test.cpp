// The eight body forms and the two events, compared as text, with the spans that matter.
#include "src/expand/instrument_body.h"

#include <gtest/gtest.h>

#include "syntax/quote.h"
#include "tests/support/fixture.h"

namespace quillow {
namespace {

using testing::Fixture;

// A null `err` or `ret` leaves that event out. An empty string asks for it with default arguments,
// and the words that `expand` looks for change its format or level.
struct Case {
  bool is_async;
  const char* err;  // "" for no error event, else the argument text after `err`
  const char* ret;
  const char* expected;
};

// Builds the parts from a tiny fixture: span `S`, body `{ body }`, target `T`.
std::string expand(const Case& c, Fixture& fx) {
  // `p` takes the addresses of these two optionals, so they have to stay alive until
  // `instrument_body` returns. One left empty means no such event.
  std::optional<EventArgs> err, ret;
  if (c.err) {
    err = EventArgs{};
    // With an empty string the mode keeps its default, which prints through `display` for the
    // error event but through `debug` for the return event.
    if (std::string_view(c.err) == "Debug") err->mode = FormatMode::Debug;
  }
  if (c.ret) {
    ret = EventArgs{};
    if (std::string_view(c.ret) == "Display") ret->mode = FormatMode::Display;
    if (std::string_view(c.ret) == "warn") ret->explicit_level = Level::warn();
  }
  // The fields are filled by position. The empty body and the call-site span are placeholders,
  // replaced below once the body has been lexed.
  BodyParts p{fx.lex("S"), fx.lex(""), Level::debug(), fx.lex("T"), {}, Span::call_site(),
              c.is_async,  &err,       &ret,           nullptr,     {}};
  TokenStream body = fx.lex("{ body }");
  p.body = body;
  // Record 0 is the brace group itself, so this span covers all of `{ body }`, braces included.
  p.body_span = body.records_vector()[0].span;
  return to_string(instrument_body(p));
}

// Both variables are declared outside the `if` and assigned inside it, so the guard lives past the
// `if` and covers the body, while `S` is evaluated only when the level is enabled. DEBUG here is
// the level that `expand` passes in.
constexpr const char* kPrelude =
    "let __quillow_attr_span ; let __quillow_attr_guard ; # [allow (clippy :: "
    "used_underscore_binding)] if :: quillow :: "
    "level_enabled ! (:: "
    "quillow :: Level :: DEBUG) || :: quillow :: if_log_enabled ! (:: quillow :: Level :: DEBUG "
    ", {true} else {false}) {__quillow_attr_span = S ; __quillow_attr_guard = "
    "__quillow_attr_span . enter () ;}";

// Serves the synchronous forms with an event. The plain form is written out in its row because it
// has a further pair of braces around prelude and body.
std::string sync(std::string rest) {
  return std::string(kPrelude) + " " + rest;
}

TEST(InstrumentBody, EightForms) {
  // The events borrow their value (`& e`, `& x`), which is what lets the generated code return
  // that same value afterwards.
  const std::string ev_err =
      ":: quillow :: event ! (target : T , :: quillow :: Level :: ERROR , error = :: quillow :: "
      "field :: display (& e))";
  const std::string ev_err_dbg =
      ":: quillow :: event ! (target : T , :: quillow :: Level :: ERROR , error = :: quillow :: "
      "field :: debug (& e))";
  const std::string ev_ret =
      ":: quillow :: event ! (target : T , :: quillow :: Level :: DEBUG , return = :: quillow :: "
      "field :: debug (& x))";
  const std::string ev_ret_disp =
      ":: quillow :: event ! (target : T , :: quillow :: Level :: DEBUG , return = :: quillow :: "
      "field :: display (& x))";
  const std::string ev_ret_warn =
      ":: quillow :: event ! (target : T , :: quillow :: Level :: WARN , return = :: quillow :: "
      "field :: debug (& x))";
  // The closure confines a `return` or `?` in the body: it ends only the closure, and the result
  // still reaches the `let` or `match` that emits the event.
  const std::string call = ":: quillow :: __private :: call_once (move || {body})";
  // The variants are written through `::core`, so that neither a prelude nor `std` is needed.
  const std::string ok = ":: core :: result :: Result :: Ok (x)";
  const std::string er = ":: core :: result :: Result :: Err (e)";
  // Unlike the prelude, this evaluates `S` without a level check and enters no guard; the span is
  // handed to `Instrument` together with the future.
  const std::string outer_head =
      "# [allow (clippy :: used_underscore_binding)] let __quillow_attr_span = S ; let "
      "__quillow_instrument_future = ";
  const std::string outer_tail =
      " ; :: quillow :: Instrument :: instrument (__quillow_instrument_future , "
      "__quillow_attr_span) . await";
  struct Row {
    Case c;
    std::string expected;
  };
  // Four synchronous rows, then four asynchronous ones, each in the order no event, return, error,
  // both. With `ret` alone the whole result is reported as `x`, even if it is an `Err`; with both,
  // an `Ok` emits only the return event and an `Err` only the error event. Only the asynchronous
  // form with both events binds `__match_scrutinee` first.
  const Row rows[] = {
      {{false, nullptr, nullptr, ""}, "{" + std::string(kPrelude) + " {body}}"},
      {{false, nullptr, "", ""}, sync("let x = " + call + " ; " + ev_ret + " ; x")},
      {{false, "", nullptr, ""},
       sync("match " + call + " {" + ok + " => " + ok + " , " + er + " => {" + ev_err + " ; " + er +
            "}}")},
      {{false, "Debug", "Display", ""},
       sync("match " + call + " {" + ok + " => {" + ev_ret_disp + " ; " + ok + "} , " + er +
            " => {" + ev_err_dbg + " ; " + er + "}}")},
      {{true, nullptr, nullptr, ""}, outer_head + "async move {body}" + outer_tail},
      {{true, nullptr, "warn", ""},
       outer_head + "async move {let x = async move {body} . await ; " + ev_ret_warn + " ; x}" +
           outer_tail},
      {{true, "", nullptr, ""},
       outer_head + "async move {match async move {body} . await {" + ok + " => " + ok + " , " +
           er + " => {" + ev_err + " ; " + er + "}}}" + outer_tail},
      {{true, "", "", ""},
       outer_head +
           "async move {let __match_scrutinee = async move {body} . await ; match "
           "__match_scrutinee {" +
           ok + " => {" + ev_ret + " ; " + ok + "} , " + er + " => {" + ev_err + " ; " + er +
           "}}}" + outer_tail},
  };
  for (const Row& r : rows) {
    SymbolScope scope;
    Fixture fx;
    EXPECT_EQ(expand(r.c, fx), r.expected)
        << "async=" << r.c.is_async << " err=" << (r.c.err ? r.c.err : "-")
        << " ret=" << (r.c.ret ? r.c.ret : "-");
  }
}

TEST(InstrumentBody, TemplateTokensOfTheWrapperCarryTheBodySpan) {
  SymbolScope scope;
  Fixture fx;
  // The return event is set because the plain synchronous form has no `let` besides those of the
  // prelude, and the search below needs one from the wrapper.
  std::optional<EventArgs> none, ret = EventArgs{};
  TokenStream body = fx.lex("{ body }");
  BodyParts p{
      fx.lex("S"), fx.lex(""), Level::info(), fx.lex("T"), body, body.records_vector()[0].span,
      false,       &none,      &ret,          nullptr,     {}};
  TokenStream out = instrument_body(p);
  // `let x = (move || {body})();` after the prelude: `let` carries the body's span, and the
  // prelude's `let` the call site.
  const Token* first = out.records_vector().data();
  EXPECT_EQ(first->span, Span::call_site());
  bool found_body_span_let = false;
  // Comparing the source text under the span tells the wrapper's `let` from the prelude's two,
  // whose text is the same keyword.
  for (const Token& t : out.records_vector())
    if (t.is_ident(sym::kw_let) && fx.text(t.span) == "{ body }") found_body_span_let = true;
  EXPECT_TRUE(found_body_span_let);
  // `||` is joint, then alone; `.` before `enter` is alone.
  for (size_t i = 0; i + 1 < out.records(); ++i) {
    const Token& t = out.records_vector()[i];
    // The first `|` in the output belongs to the `||` between the prelude's two level checks,
    // which comes before the closure's. The loop stops after that pair.
    if (t.is_punct('|')) {
      EXPECT_EQ(t.spacing(), Spacing::Joint);
      EXPECT_EQ(out.records_vector()[i + 1].spacing(), Spacing::Alone);
      break;
    }
  }
}

// The causes are taken while the span is being entered in the synchronous form, and, in the
// asynchronous form, before the future is built, which may move the parameters they borrow.
TEST(InstrumentBody, FollowsFromRunsBeforeTheFutureTakesTheParameters) {
  SymbolScope scope;
  Fixture fx;
  std::optional<EventArgs> none;
  TokenStream body = fx.lex("{ body }");
  TokenStream follows = fx.lex("F;");
  // Only `is_async` differs between the two calls, so a change in where `F` lands comes from the
  // form alone.
  auto form = [&](bool is_async) {
    BodyParts p{fx.lex("S"), follows, Level::info(), fx.lex("T"), body, Span::call_site(),
                is_async,    &none,   &none,         nullptr,     {}};
    return to_string(instrument_body(p));
  };
  // `F` runs only if the span is not disabled, and it stands before `async move`, which would take
  // ownership of the parameters it uses.
  EXPECT_EQ(form(true),
            "# [allow (clippy :: used_underscore_binding)] let __quillow_attr_span = S ; if ! "
            "__quillow_attr_span . is_disabled () {F ;} let "
            "__quillow_instrument_future = async move {body} ; :: quillow :: Instrument :: "
            "instrument (__quillow_instrument_future , __quillow_attr_span) . await");
  // Here `F` needs no `is_disabled` test of its own, since it already sits inside the level check,
  // between creating the span and entering it.
  EXPECT_NE(form(false).find("{__quillow_attr_span = S ; F ; __quillow_attr_guard"),
            std::string::npos);
}

}  // namespace
}  // namespace quillow
