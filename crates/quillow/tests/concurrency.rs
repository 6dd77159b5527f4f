//! Many threads creating, entering and closing spans at once in one composed subscriber (the
//! console, JSON and a recorder), spans moved between threads and spans entered on several
//! threads at once: afterwards every parent, stack and line is the one its own thread made.

mod support;

use quillow::compose::Composed;
use quillow::console::{Console, Filter, SpanEvents};
use quillow::dispatch::with_dispatch;
use quillow::json::Json;
use quillow::testing::Recorder;
use quillow::{event, span, Dispatch, Level, Span};
use std::collections::HashSet;
use std::sync::{mpsc, Arc, Barrier};
use std::thread;
use support::json::{Parser, Value};
use support::Buffer;

const THREADS: u64 = 8;
const ROUNDS: u64 = 300;

struct Outputs {
    dispatch: Dispatch,
    console: Buffer,
    json: Buffer,
    recorder: Recorder,
}

fn outputs() -> Outputs {
    let (console, json) = (Buffer::default(), Buffer::default());
    let recorder = Recorder::new();
    let subscriber = Composed::builder()
        .with(
            Console::builder()
                .with_filter(Filter::parse("trace").unwrap())
                .with_span_events(SpanEvents::CLOSE)
                .with_writer(console.clone())
                .with_ansi(false)
                .without_time()
                .build(),
        )
        .with(
            Json::builder()
                .with_filter(Filter::parse("trace").unwrap())
                .with_span_events(SpanEvents::CLOSE)
                .with_writer(json.clone())
                .without_time()
                .build(),
        )
        .with(recorder.clone())
        .build();
    Outputs {
        dispatch: Dispatch::new(subscriber),
        console,
        json,
        recorder,
    }
}

fn spans_of(line: &Value) -> Vec<(String, String)> {
    line.get("spans")
        .array()
        .iter()
        .map(|span| {
            let fields = span.get("fields");
            let key = match span.get("name").str() {
                "outer" => fields.get("t").number().to_string(),
                _ => fields.get("i").number().to_string(),
            };
            (span.get("name").str().to_owned(), key)
        })
        .collect()
}

#[test]
fn threads_see_only_their_own_spans() {
    let outputs = outputs();
    let start = Barrier::new(THREADS as usize);
    thread::scope(|scope| {
        for t in 0..THREADS {
            let (dispatch, start) = (&outputs.dispatch, &start);
            scope.spawn(move || {
                with_dispatch(dispatch, || {
                    start.wait();
                    let outer = span!(Level::INFO, "outer", t);
                    let _outer = outer.enter();
                    for i in 0..ROUNDS {
                        let inner = span!(Level::DEBUG, "inner", i);
                        let _inner = inner.enter();
                        event!(Level::INFO, t, i, "step");
                    }
                    drop(_outer);
                    drop(outer);
                    assert!(Span::current().is_disabled());
                })
            });
        }
    });

    let console = outputs.console.text();
    let mut steps = 0;
    for line in console.lines().filter(|line| line.contains(" step ")) {
        // `outer{t=T}:inner{i=I}: step t=T i=I`: the prefix is the thread's own chain.
        let (prefix, fields) = line.split_once(": step ").expect(line);
        let (t, i) = fields.split_once(' ').expect(line);
        let expected = format!("outer{{{}}}:inner{{{}}}", t, i);
        assert!(prefix.ends_with(&expected), "{}", line);
        steps += 1;
    }
    assert_eq!(steps, THREADS * ROUNDS);
    let closes = console
        .lines()
        .filter(|line| line.contains(" close "))
        .count() as u64;
    assert_eq!(closes, THREADS * (ROUNDS + 1));

    let json: Vec<Value> = outputs.json.text().lines().map(Parser::parse).collect();
    assert_eq!(json.len() as u64, THREADS * (2 * ROUNDS + 1));
    for line in &json {
        let fields = line.get("fields");
        if fields.get("message").str() == "step" {
            let expected = vec![
                ("outer".to_owned(), fields.get("t").number().to_string()),
                ("inner".to_owned(), fields.get("i").number().to_string()),
            ];
            assert_eq!(spans_of(line), expected);
        }
    }

    let spans = outputs.recorder.spans();
    assert_eq!(spans.len() as u64, THREADS * (ROUNDS + 1));
    let ids: HashSet<u64> = spans.iter().map(|span| span.id().into_u64()).collect();
    assert_eq!(ids.len(), spans.len(), "an id was handed out twice");
    for span in &spans {
        span.assert_closed().assert_entered(1);
        let parent = if span.name() == "inner" {
            Some("outer")
        } else {
            None
        };
        span.assert_parent(parent);
    }
    for event in outputs.recorder.events() {
        event.assert_stack(&["outer", "inner"]);
    }
}

// Makes spans on one thread that another enters, records, makes children under and closes.
fn move_spans_between_threads(dispatch: &Dispatch) {
    let (send, receive) = mpsc::channel::<Span>();
    thread::scope(|scope| {
        scope.spawn(move || {
            with_dispatch(dispatch, || {
                let root = span!(Level::INFO, "made");
                let _root = root.enter();
                for i in 0..ROUNDS {
                    // Child of `made`, entered and closed on the other thread.
                    send.send(span!(Level::INFO, "moved", i)).unwrap();
                }
            })
        });
        scope.spawn(move || {
            with_dispatch(dispatch, || {
                for moved in receive {
                    let _entered = moved.enter();
                    let child = span!(Level::DEBUG, "child");
                    child.in_scope(|| event!(Level::INFO, "there"));
                    moved.record("i", 0u64);
                }
            })
        });
    });
}

fn assert_moved_spans(recorder: &Recorder) {
    for span in recorder.spans_named("moved") {
        span.assert_parent(Some("made"))
            .assert_closed()
            .assert_entered(1);
    }
    for span in recorder.spans_named("child") {
        span.assert_parent(Some("moved")).assert_closed();
    }
    recorder.span("made").assert_closed();
    let events = recorder.events();
    assert_eq!(events.len() as u64, ROUNDS);
    for event in events {
        // The moved span is entered on the receiving thread, `made` only on the sender.
        event.assert_stack(&["moved", "child"]);
    }
}

#[test]
fn spans_move_between_threads() {
    let outputs = outputs();
    move_spans_between_threads(&outputs.dispatch);
    assert_moved_spans(&outputs.recorder);
    let console = outputs.console.text();
    let closes: Vec<&str> = console
        .lines()
        .filter(|line| line.contains(" close "))
        .collect();
    assert_eq!(closes.len() as u64, 2 * ROUNDS + 1);
    // Each moved span's close line has the fields of its creation and of the other thread's
    // record, and the chain above it while `made` is open.
    for i in 0..ROUNDS {
        let own = format!("moved{{i={} i=0}}: close ", i);
        let line = closes.iter().find(|line| line.contains(&own));
        let line = line.unwrap_or_else(|| panic!("no close line of moved {}", i));
        assert!(
            line.contains(" INFO ") && !line.contains("child"),
            "{}",
            line
        );
    }
}

#[test]
fn spans_move_between_threads_under_a_recorder_alone() {
    // One output alone takes the path that enters spans on the thread's stack only.
    let recorder = Recorder::new();
    move_spans_between_threads(&Dispatch::new(recorder.clone()));
    assert_moved_spans(&recorder);
}

#[test]
fn a_span_entered_on_several_threads_at_once() {
    let outputs = outputs();
    let shared = with_dispatch(&outputs.dispatch, || Arc::new(span!(Level::INFO, "shared")));
    let start = Barrier::new(THREADS as usize);
    thread::scope(|scope| {
        for _ in 0..THREADS {
            let (dispatch, shared, start) = (&outputs.dispatch, &shared, &start);
            scope.spawn(move || {
                with_dispatch(dispatch, || {
                    start.wait();
                    for _ in 0..ROUNDS {
                        let _entered = shared.enter();
                        let copy = Span::current();
                        assert_eq!(copy.id(), shared.id());
                        event!(Level::INFO, "inside");
                    }
                    assert!(Span::current().is_disabled());
                })
            });
        }
    });
    let recorder = &outputs.recorder;
    assert!(!recorder.span("shared").closed);
    drop(Arc::try_unwrap(shared).expect("the last handle"));
    recorder
        .span("shared")
        .assert_entered((THREADS * ROUNDS) as usize)
        .assert_closed();
    for event in recorder.events() {
        event.assert_stack(&["shared"]);
    }
    assert_eq!(recorder.events().len() as u64, THREADS * ROUNDS);
}
