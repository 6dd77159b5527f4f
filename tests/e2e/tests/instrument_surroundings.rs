// Instrumented functions in surroundings that the generated code must not trip over: modules
// without the prelude, user types named like the prelude's, parameters under `cfg`, receivers
// written by `macro_rules!`, and causes that borrow what the body uses.

mod support;

use quillow::instrument;
use support::{block_on, record, yield_now};

/// No prelude: the generated code names everything by its full path.
#[no_implicit_prelude]
mod bare {
    use ::quillow::instrument;
    use ::std::result::Result;

    #[instrument(err, ret)]
    pub fn parse(ok: bool) -> Result<u8, ::std::string::String> {
        if ok {
            Result::Ok(1)
        } else {
            Result::Err(::std::string::ToString::to_string("no"))
        }
    }

    #[instrument(err)]
    pub async fn parse_later(ok: bool) -> Result<u8, ::std::string::String> {
        parse(ok)
    }
}

/// User types named like the prelude's variants and types, beside the instrumented functions.
mod shadowed {
    #![allow(dead_code)]
    use quillow::instrument;

    pub struct Ok;
    pub struct Err;
    pub struct Result;
    pub struct FnOnce;

    #[instrument(err, ret)]
    pub fn parse(ok: bool) -> std::result::Result<u8, String> {
        if ok {
            std::result::Result::Ok(1)
        } else {
            std::result::Result::Err("no".to_string())
        }
    }

    #[instrument(ret)]
    pub fn double(n: u8) -> u8 {
        n * 2
    }
}

#[test]
fn no_prelude_and_shadowing_types() {
    let (results, recorder) = record(|| {
        (
            bare::parse(true),
            bare::parse(false),
            block_on(bare::parse_later(false)).0,
            shadowed::parse(true),
            shadowed::parse(false),
            shadowed::double(4),
        )
    });
    assert_eq!(results.0, Ok(1));
    assert_eq!(results.1, Err("no".to_string()));
    assert_eq!(results.2, Err("no".to_string()));
    assert_eq!((results.3, results.4), (Ok(1), Err("no".to_string())));
    assert_eq!(results.5, 8);
    let fields: Vec<_> = recorder
        .events()
        .iter()
        .map(|e| {
            let (name, value) = &e.fields[0];
            format!("{} {}={}", e.stack.join("/"), name, value)
        })
        .collect();
    assert_eq!(
        fields,
        [
            "parse return=1",
            "parse error=no",
            "parse_later/parse error=no",
            "parse_later error=no",
            "parse return=1",
            "parse error=no",
            "double return=8",
        ]
    );
}

#[instrument]
fn cfg_params(#[cfg(any())] removed: u8, #[cfg(any(unix, not(unix)))] kept: u8, other: u8) -> u8 {
    kept + other
}

#[instrument(fields(kept = kept * 10))]
fn cfg_param_in_a_field(#[cfg(any(unix, not(unix)))] kept: u8) -> u8 {
    kept
}

// A parameter under `cfg` is never recorded, whether its condition is on or off; a custom field
// may still name it.
#[test]
fn parameters_under_cfg_are_not_recorded() {
    let (values, recorder) = record(|| (cfg_params(1, 2), cfg_param_in_a_field(3)));
    assert_eq!(values, (3, 3));
    recorder
        .span("cfg_params")
        .assert_field("other", 2)
        .assert_no_field("kept")
        .assert_no_field("removed");
    recorder
        .span("cfg_param_in_a_field")
        .assert_field("kept", 30);
}

#[derive(Debug)]
pub struct Gauge(u8);

// `&$s` with `$s` bound to `self`: the `&` is the macro's, `self` the caller's.
macro_rules! getter {
    ($s:ident) => {
        impl Gauge {
            #[instrument]
            fn read(&$s) -> u8 {
                $s.0
            }
        }
    };
}

getter!(self);

#[test]
fn a_receiver_written_by_a_macro_is_recorded() {
    let (value, recorder) = record(|| Gauge(5).read());
    assert_eq!(value, 5);
    recorder.span("read").assert_field("self", "Gauge(5)");
}

// The causes are taken before the future is built, so they may borrow a parameter that the body
// then moves.
#[instrument(follows_from = causes.iter())]
async fn follow(causes: Vec<quillow::span::Id>) -> usize {
    yield_now().await;
    let owned = causes;
    owned.len()
}

#[test]
fn async_follows_from_may_borrow_a_parameter() {
    let ((n, _), recorder) = record(|| {
        let cause = quillow::span!(quillow::Level::INFO, "cause");
        let ids = vec![cause.id().unwrap()];
        block_on(follow(ids))
    });
    assert_eq!(n, 1);
    recorder.span("follow").assert_follows_from(&["cause"]);
}

// Parameters named like the locals of the generated code: the body must see the parameters, and
// the span must record them.
#[instrument(fields(total = __quillow_attr_span + __quillow_attr_guard))]
fn named_like_the_span(
    __quillow_attr_span: u8,
    __quillow_attr_guard: u8,
    __quillow_attr_span_: u8,
) -> u8 {
    __quillow_attr_span * 100 + __quillow_attr_guard * 10 + __quillow_attr_span_
}

#[instrument(ret, err)]
fn named_like_the_call(
    __quillow_attr_call_once: u8,
    (__quillow_attr_span, e): (u8, u8),
) -> Result<u8, String> {
    Ok(__quillow_attr_call_once * 10 + __quillow_attr_span + e)
}

#[instrument(ret, follows_from = [cause])]
async fn named_like_the_span_later(__quillow_attr_span: u8, cause: quillow::span::Id) -> u8 {
    yield_now().await;
    __quillow_attr_span
}

#[test]
fn parameters_named_like_generated_locals() {
    let (values, recorder) = record(|| {
        let cause = quillow::span!(quillow::Level::INFO, "cause");
        (
            named_like_the_span(1, 2, 3),
            named_like_the_call(4, (5, 6)),
            block_on(named_like_the_span_later(7, cause.id().unwrap())).0,
        )
    });
    assert_eq!(values, (123, Ok(51), 7));
    recorder
        .span("named_like_the_span")
        .assert_field("__quillow_attr_span", 1)
        .assert_field("__quillow_attr_guard", 2)
        .assert_field("__quillow_attr_span_", 3)
        .assert_field("total", 3);
    recorder
        .span("named_like_the_call")
        .assert_field("__quillow_attr_call_once", 4);
    recorder
        .span("named_like_the_span_later")
        .assert_field("__quillow_attr_span", 7)
        .assert_follows_from(&["cause"]);
}

// `#[track_caller]` without `err` and `ret`: the body runs in the function itself, so the
// caller's location reaches it, for `Location::caller()` and for what it calls with
// `#[track_caller]` (with `err` or `ret` it cannot: see the compile-fail case `track_caller`).
#[instrument]
#[track_caller]
fn caller_line() -> u32 {
    std::panic::Location::caller().line()
}

#[track_caller]
fn line_of_caller() -> u32 {
    std::panic::Location::caller().line()
}

#[track_caller]
#[instrument(skip_all, fields(n = 1))]
fn passes_the_caller_on(_unused: u8) -> u32 {
    line_of_caller()
}

#[test]
fn track_caller_gives_the_callers_location() {
    let ((here, lines), recorder) = record(|| (line!(), (caller_line(), passes_the_caller_on(0))));
    assert_eq!(lines, (here, here));
    recorder.span("caller_line").assert_closed();
    recorder.span("passes_the_caller_on").assert_field("n", 1);
}
