// A span whose level nobody wants: it is not created, none of its field or cause expressions
// is evaluated, and the body still runs with its events.
//
// Whether a level is wanted at all is a process-wide question, so this file holds one test:
// no other recorder may be alive while it runs.

mod support;

use quillow::{instrument, LevelFilter};
use std::cell::Cell;
use std::fmt;
use support::{block_on, record_at, yield_now};

thread_local! {
    static EVALUATED: Cell<u32> = const { Cell::new(0) };
}

fn counted<T>(value: T) -> T {
    EVALUATED.with(|n| n.set(n.get() + 1));
    value
}

fn evaluated() -> u32 {
    EVALUATED.with(Cell::get)
}

#[derive(Debug, PartialEq)]
pub struct Oops;

impl fmt::Display for Oops {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str("oops")
    }
}

/// Recording this parameter costs an evaluation, which shows when it is recorded.
pub struct Costly;

impl fmt::Debug for Costly {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        counted(());
        f.write_str("Costly")
    }
}

type Causes = Vec<Option<quillow::span::Id>>;

#[instrument(fields(extra = counted(5)), err, ret, follows_from = counted(Causes::new()))]
fn quiet(fail: bool, costly: Costly) -> Result<u8, Oops> {
    quillow::warn!("body ran");
    if fail {
        Err(Oops)
    } else {
        Ok(7)
    }
}

#[instrument(fields(extra = counted(5)))]
fn quiet_plain(n: u8) -> u8 {
    quillow::error!(n, "plain body ran");
    n + 1
}

#[instrument(err, fields(extra = counted(1)), follows_from = counted(Causes::new()))]
async fn quiet_async(ok: bool, costly: Costly) -> Result<u8, Oops> {
    quillow::warn!("async body ran");
    yield_now().await;
    if ok {
        Ok(1)
    } else {
        Err(Oops)
    }
}

fn messages(recorder: &support::Recorder) -> Vec<String> {
    recorder
        .events()
        .iter()
        .map(|e| match e.message() {
            Some(message) => message,
            None => format!("error={}", e.field("error").unwrap()),
        })
        .collect()
}

#[test]
fn a_disabled_level_creates_no_span_and_evaluates_no_field() {
    let (results, recorder) = record_at(LevelFilter::WARN, || {
        (
            quiet(false, Costly),
            quiet(true, Costly),
            quiet_plain(1),
            block_on(quiet_async(true, Costly)),
            block_on(quiet_async(false, Costly)).0,
        )
    });
    assert_eq!(results.0, Ok(7));
    assert_eq!(results.1, Err(Oops));
    assert_eq!(results.2, 2);
    assert_eq!(results.3, (Ok(1), 2));
    assert_eq!(results.4, Err(Oops));
    assert!(recorder.spans().is_empty(), "{:?}", recorder.spans());
    assert_eq!(evaluated(), 0, "a field or cause was evaluated");
    // The body's events and the error events (ERROR passes WARN) are still emitted, outside
    // any span; the return event has the span's level, INFO, which is not wanted.
    assert_eq!(
        messages(&recorder),
        [
            "body ran",
            "body ran",
            "error=oops",
            "plain body ran",
            "async body ran",
            "async body ran",
            "error=oops",
        ]
    );
    for event in recorder.events() {
        event.assert_stack(&[]);
    }

    // With INFO wanted, each call evaluates each of its fields and causes once.
    let (_, recorder) = record_at(LevelFilter::INFO, || {
        (
            quiet(false, Costly),
            quiet_plain(1),
            block_on(quiet_async(true, Costly)),
        )
    });
    assert_eq!(evaluated(), 3 + 1 + 3);
    recorder
        .span("quiet")
        .assert_field("extra", 5)
        .assert_field("costly", "Costly");
    recorder.span("quiet_async").assert_entered(2);
}
