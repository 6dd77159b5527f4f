//! The console, JSON and a recorder in one subscriber, each with its own filter: every output
//! gets only what its filter wants, and sees the spans it wants around each record.

mod support;

use quillow::compose::Composed;
use quillow::console::{Console, Filter, SpanEvents};
use quillow::json::Json;
use quillow::testing::Recorder;
use quillow::{event, span, Level, LevelFilter, Span};
use support::json::{Parser, Value};
use support::Buffer;

fn names(spans: &Value) -> Vec<&str> {
    spans
        .array()
        .iter()
        .map(|span| span.get("name").str())
        .collect()
}

// The console's line with its durations blanked.
fn without_durations(line: &str) -> String {
    line.split(' ')
        .map(|word| match word.split_once('=') {
            Some((name, _)) if name.starts_with("time.") => format!("{}=_", name),
            _ => word.to_owned(),
        })
        .collect::<Vec<_>>()
        .join(" ")
}

#[test]
fn each_output_gets_what_its_own_filter_wants() {
    let (console_text, json_text) = (Buffer::default(), Buffer::default());
    let recorder = Recorder::new();
    let subscriber = Composed::builder()
        .with(
            Console::builder()
                .with_filter(Filter::parse("info").unwrap())
                .with_span_events(SpanEvents::CLOSE)
                .with_writer(console_text.clone())
                .with_ansi(false)
                .without_time()
                .build(),
        )
        .with(
            Json::builder()
                .with_filter(Filter::parse("warn,app=debug").unwrap())
                .with_span_events(SpanEvents::FULL)
                .with_writer(json_text.clone())
                .without_time()
                .build(),
        )
        .with(recorder.clone())
        .build();

    quillow::with_default(subscriber, || {
        // outer: all three; mid: the recorder only; inner: JSON and the recorder.
        let outer = span!(target: "app", Level::INFO, "outer", x = 1);
        let _outer = outer.enter();
        let mid = span!(target: "lib", Level::DEBUG, "mid", y = 2);
        let _mid = mid.enter();
        let inner = span!(target: "app", Level::DEBUG, "inner", z = "a");
        let _inner = inner.enter();
        inner.record("z", "b");
        assert_eq!(Span::current().id(), inner.id());
        event!(target: "app", Level::INFO, k = 3, "hello");
        event!(target: "app", Level::TRACE, "fine");
        event!(target: "lib", Level::WARN, "careful");
        // An explicit parent that the console leaves out: it sees the nearest one it wants.
        event!(target: "app", parent: &inner, Level::ERROR, "under inner");
        event!(target: "app", parent: None, Level::ERROR, "at the root");
    });

    let console: Vec<String> = console_text.text().lines().map(without_durations).collect();
    assert_eq!(
        console,
        [
            " INFO app: outer{x=1}: hello k=3",
            " WARN lib: outer{x=1}: careful",
            "ERROR app: outer{x=1}: under inner",
            "ERROR app: at the root",
            " INFO app: outer{x=1}: close time.busy=_ time.idle=_",
        ]
    );

    let json: Vec<Value> = json_text.text().lines().map(Parser::parse).collect();
    let summary: Vec<(&str, &str, Vec<&str>)> = json
        .iter()
        .map(|line| {
            let message = line.get("fields").get("message").str();
            (line.get("level").str(), message, names(line.get("spans")))
        })
        .collect();
    let expected: Vec<(&str, &str, Vec<&str>)> = vec![
        ("INFO", "new", vec!["outer"]),
        ("DEBUG", "new", vec!["outer", "inner"]),
        ("INFO", "hello", vec!["outer", "inner"]),
        ("WARN", "careful", vec!["outer", "inner"]),
        ("ERROR", "under inner", vec!["outer", "inner"]),
        ("ERROR", "at the root", vec![]),
        ("DEBUG", "close", vec!["outer", "inner"]),
        ("INFO", "close", vec!["outer"]),
    ];
    assert_eq!(summary, expected);
    let hello = &json[2];
    assert_eq!(hello.get("fields").get("k").number(), 3.0);
    let spans = hello.get("spans").array();
    assert_eq!(spans[0].get("fields").get("x").number(), 1.0);
    assert_eq!(spans[1].get("fields").get("z").str(), "b");

    recorder
        .span("outer")
        .assert_parent(None)
        .assert_entered(1)
        .assert_closed();
    recorder
        .span("mid")
        .assert_parent(Some("outer"))
        .assert_closed();
    recorder
        .span("inner")
        .assert_parent(Some("mid"))
        .assert_field("z", "b")
        .assert_closed();
    let messages: Vec<Option<String>> = recorder.events().iter().map(|e| e.message()).collect();
    assert_eq!(messages.len(), 5, "{:?}", messages);
    recorder
        .event(0)
        .assert_stack(&["outer", "mid", "inner"])
        .assert_field("k", 3);
    recorder.event(1).assert_message("fine");
    recorder.event(3).assert_parent(Some("inner"));
    recorder.event(4).assert_parent(None);
}

#[test]
fn an_output_that_wants_nothing_of_a_span_never_hears_of_it() {
    let recorder = Recorder::with_max_level(LevelFilter::INFO);
    let everything = Recorder::new();
    let subscriber = Composed::builder()
        .with(recorder.clone())
        .with(everything.clone())
        .build();
    quillow::with_default(subscriber, || {
        let outer = span!(Level::INFO, "outer");
        let _outer = outer.enter();
        let hidden = span!(Level::DEBUG, "hidden");
        let copy = hidden.clone();
        hidden.in_scope(|| event!(Level::INFO, "inside"));
        drop((hidden, copy));
        event!(Level::DEBUG, "quiet");
    });
    recorder.assert_actions(&[
        "new outer",
        "enter outer",
        "event inside",
        "exit outer",
        "close outer",
    ]);
    recorder
        .event(0)
        .assert_stack(&["outer"])
        .assert_parent(Some("outer"));
    everything.event(0).assert_stack(&["outer", "hidden"]);
    everything.span("hidden").assert_entered(1).assert_closed();
    assert_eq!(everything.events().len(), 2);
}

#[test]
fn an_output_that_hears_closes_hears_them_beside_outputs_that_do_not() {
    let text = Buffer::default();
    let recorder = Recorder::new();
    // The console writes no close lines, so only the recorder listens for the close.
    let subscriber = Composed::builder()
        .with(
            Console::builder()
                .with_filter(Filter::new(LevelFilter::DEBUG))
                .with_span_events(SpanEvents::NONE)
                .with_writer(text.clone())
                .with_ansi(false)
                .without_time()
                .build(),
        )
        .with(recorder.clone())
        .build();
    quillow::with_default(subscriber, || {
        let first = span!(Level::INFO, "first", n = 1);
        let copy = first.clone();
        drop(first);
        copy.in_scope(|| event!(Level::INFO, "in first"));
        drop(copy);
        let second = span!(Level::INFO, "second", n = 2);
        second.in_scope(|| event!(Level::INFO, "in second"));
    });
    recorder.assert_actions(&[
        "new first",
        "enter first",
        "event in first",
        "exit first",
        "close first",
        "new second",
        "enter second",
        "event in second",
        "exit second",
        "close second",
    ]);
    assert_eq!(
        text.text().lines().collect::<Vec<_>>(),
        [
            " INFO compose: first{n=1}: in first",
            " INFO compose: second{n=2}: in second"
        ]
    );
}
