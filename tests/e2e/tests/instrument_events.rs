// The error and return events of `err` and `ret`, events written in the body, and `return`
// and `?` inside instrumented bodies.

mod support;

use quillow::{instrument, Level};
use std::fmt;
use support::record;

/// An error whose `Display` and `Debug` texts differ, so the events show which one was used.
#[derive(Debug, PartialEq)]
pub struct Oops {
    code: u8,
}

impl fmt::Display for Oops {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "oops number {}", self.code)
    }
}

/// A value whose `Display` and `Debug` texts differ.
#[derive(Debug, PartialEq)]
pub struct Answer(u8);

impl fmt::Display for Answer {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "the answer is {}", self.0)
    }
}

fn outcome(fail: bool) -> Result<Answer, Oops> {
    if fail {
        Err(Oops { code: 3 })
    } else {
        Ok(Answer(42))
    }
}

#[instrument(err)]
fn err_default(fail: bool) -> Result<Answer, Oops> {
    outcome(fail)
}
#[instrument(err(Display))]
fn err_display(fail: bool) -> Result<Answer, Oops> {
    outcome(fail)
}
#[instrument(err(Debug))]
fn err_debug(fail: bool) -> Result<Answer, Oops> {
    outcome(fail)
}
#[instrument(level = "debug", err(level = "warn"))]
fn err_warn(fail: bool) -> Result<Answer, Oops> {
    outcome(fail)
}
#[instrument(err(Debug, level = 1))]
fn err_debug_trace(fail: bool) -> Result<Answer, Oops> {
    outcome(fail)
}
#[instrument(ret)]
fn ret_default(fail: bool) -> Result<Answer, Oops> {
    outcome(fail)
}
#[instrument(ret(Debug))]
fn ret_debug() -> Answer {
    Answer(1)
}
#[instrument(ret(Display))]
fn ret_display() -> Answer {
    Answer(2)
}
#[instrument(level = "trace", ret)]
fn ret_span_level() -> Answer {
    Answer(3)
}
#[instrument(level = "trace", ret(level = Level::WARN, Display))]
fn ret_own_level() -> Answer {
    Answer(4)
}
#[instrument(err, ret)]
fn both(fail: bool) -> Result<Answer, Oops> {
    outcome(fail)
}
#[instrument(err(Debug), err)]
fn last_err_wins(fail: bool) -> Result<Answer, Oops> {
    outcome(fail)
}

#[test]
fn error_events_by_mode_and_level() {
    type Case = (
        &'static str,
        fn(bool) -> Result<Answer, Oops>,
        &'static str,
        Level,
    );
    let cases: [Case; 6] = [
        ("err_default", err_default, "oops number 3", Level::ERROR),
        ("err_display", err_display, "oops number 3", Level::ERROR),
        ("err_debug", err_debug, "Oops { code: 3 }", Level::ERROR),
        ("err_warn", err_warn, "oops number 3", Level::WARN),
        (
            "err_debug_trace",
            err_debug_trace,
            "Oops { code: 3 }",
            Level::TRACE,
        ),
        (
            "last_err_wins",
            last_err_wins,
            "oops number 3",
            Level::ERROR,
        ),
    ];
    for (name, f, text, level) in cases {
        let (result, recorder) = record(|| f(true));
        assert_eq!(result, Err(Oops { code: 3 }), "{}", name);
        assert_eq!(recorder.events().len(), 1, "{}", name);
        recorder
            .event(0)
            .assert_field("error", text)
            .assert_level(level)
            .assert_target(module_path!())
            .assert_stack(&[name]);
        // A successful call emits nothing.
        let (result, recorder) = record(|| f(false));
        assert_eq!(result, Ok(Answer(42)), "{}", name);
        assert_eq!(recorder.events().len(), 0, "{}", name);
    }
}

#[test]
fn return_events_by_mode_and_level() {
    let ((), recorder) = record(|| {
        let _ = ret_default(false);
        let _ = ret_default(true);
        ret_debug();
        ret_display();
        ret_span_level();
        ret_own_level();
    });
    let expected = [
        ("ret_default", "Ok(Answer(42))", Level::INFO),
        ("ret_default", "Err(Oops { code: 3 })", Level::INFO),
        ("ret_debug", "Answer(1)", Level::INFO),
        ("ret_display", "the answer is 2", Level::INFO),
        ("ret_span_level", "Answer(3)", Level::TRACE),
        ("ret_own_level", "the answer is 4", Level::WARN),
    ];
    let events = recorder.events();
    assert_eq!(events.len(), expected.len());
    for (event, (span, text, level)) in events.iter().zip(expected) {
        event
            .assert_field("return", text)
            .assert_level(level)
            .assert_stack(&[span]);
    }
}

#[test]
fn with_both_events_ok_gives_return_and_err_gives_error() {
    let ((ok, err), recorder) = record(|| (both(false), both(true)));
    assert_eq!(ok, Ok(Answer(42)));
    assert_eq!(err, Err(Oops { code: 3 }));
    let events = recorder.events();
    assert_eq!(events.len(), 2);
    // The return event shows the value inside `Ok`, not the whole result.
    events[0]
        .assert_field("return", "Answer(42)")
        .assert_no_field("error")
        .assert_level(Level::INFO);
    events[1]
        .assert_field("error", "oops number 3")
        .assert_no_field("return")
        .assert_level(Level::ERROR);
    // Both are emitted inside the span, before it is exited.
    let actions: Vec<String> = recorder
        .actions()
        .into_iter()
        .map(|a| {
            if a.starts_with("event ") {
                "event".to_string()
            } else {
                a
            }
        })
        .collect();
    let once = ["new both", "enter both", "event", "exit both", "close both"];
    assert_eq!(actions, [once, once].concat());
}

#[instrument(err, ret)]
fn early_exits(input: &str) -> Result<u32, std::num::ParseIntError> {
    if input.is_empty() {
        return Ok(0);
    }
    let n: u32 = input.trim().parse()?;
    quillow::info!(n, "parsed");
    Ok(n * 2)
}

#[instrument(ret)]
fn early_return_value(n: u32) -> u32 {
    if n > 10 {
        return n - 10;
    }
    n
}

#[instrument]
fn early_return_without_events(n: u32) -> u32 {
    for i in 0..n {
        if i * i >= n {
            return i;
        }
    }
    n
}

#[test]
fn return_and_question_mark_inside_bodies() {
    let (results, recorder) = record(|| {
        (
            early_exits(""),
            early_exits(" 21 "),
            early_exits("x"),
            early_return_value(15),
            early_return_value(4),
            early_return_without_events(10),
        )
    });
    assert_eq!(results.0, Ok(0));
    assert_eq!(results.1, Ok(42));
    assert!(results.2.is_err());
    assert_eq!((results.3, results.4, results.5), (5, 4, 4));
    let events = recorder.events();
    let summary: Vec<String> = events
        .iter()
        .map(|e| match e.message() {
            Some(message) => message,
            None => {
                let (key, value) = e.fields.last().unwrap();
                format!("{}={}", key, value)
            }
        })
        .collect();
    assert_eq!(
        summary,
        [
            "return=0",
            "parsed",
            "return=42",
            "error=invalid digit found in string",
            "return=5",
            "return=4",
        ]
    );
    for event in &events[..4] {
        event.assert_stack(&["early_exits"]);
    }
}

#[instrument]
fn outer_work(n: u8) -> u8 {
    quillow::info!("outer begins");
    let v = inner_work(n + 1);
    quillow::debug!(v, "outer ends");
    v
}

#[instrument(level = "debug")]
fn inner_work(m: u8) -> u8 {
    quillow::warn!(m, "inside");
    m * 2
}

#[test]
fn events_and_nested_calls_happen_inside_the_spans() {
    let (v, recorder) = record(|| outer_work(1));
    assert_eq!(v, 4);
    recorder
        .span("inner_work")
        .assert_parent(Some("outer_work"));
    recorder.event(0).assert_stack(&["outer_work"]);
    recorder
        .event(1)
        .assert_stack(&["outer_work", "inner_work"])
        .assert_field("m", 2);
    recorder
        .event(2)
        .assert_stack(&["outer_work"])
        .assert_field("v", 4);
    recorder.assert_actions(&[
        "new outer_work",
        "enter outer_work",
        "event outer begins",
        "new inner_work",
        "enter inner_work",
        "event inside",
        "exit inner_work",
        "close inner_work",
        "event outer ends",
        "exit outer_work",
        "close outer_work",
    ]);
}

// The generated code binds `x`, `e` and `cause` itself; parameters of those names are still
// the ones the body and the custom fields see.
#[instrument(err, ret, fields(sum = x + e))]
fn generated_names(x: u8, e: u8, cause: u8) -> Result<u8, u8> {
    if x > e {
        Ok(x + cause)
    } else {
        Err(e)
    }
}

#[test]
fn parameters_named_like_the_generated_bindings() {
    let (results, recorder) = record(|| (generated_names(5, 1, 10), generated_names(1, 5, 10)));
    assert_eq!(results, (Ok(15), Err(5)));
    let span = recorder.span("generated_names");
    span.assert_field("x", 5)
        .assert_field("e", 1)
        .assert_field("cause", 10)
        .assert_field("sum", 6);
    recorder.event(0).assert_field("return", "15");
    recorder.event(1).assert_field("error", "5");
}

#[instrument]
fn panics(n: u8) -> u8 {
    if n > 0 {
        panic!("boom");
    }
    n
}

#[instrument(ret)]
fn panics_in_closure(n: u8) -> u8 {
    panics(n)
}

#[test]
fn a_panic_still_exits_and_closes_the_spans() {
    let (result, recorder) = record(|| std::panic::catch_unwind(|| panics_in_closure(1)));
    assert!(result.is_err());
    recorder.span("panics").assert_entered(1).assert_closed();
    recorder
        .span("panics_in_closure")
        .assert_entered(1)
        .assert_closed();
    assert!(recorder.events().is_empty());
}
