//! The JSON-lines subscriber: every line is parsed back as JSON and its content checked.

mod support;

use quillow::console::{Filter, SpanEvents};
use quillow::json::Json;
use quillow::{field, instrument, Level};
use support::json::{Parser, Value};
use support::Buffer;

fn lines(buffer: &Buffer) -> Vec<Value> {
    buffer.text().lines().map(Parser::parse).collect()
}

#[instrument(target = "app", fields(kind = "batch"))]
fn job(id: u64, note: &str) {
    let step = quillow::span!(target: "app", Level::DEBUG, "step", n = 1, later = field::Empty);
    let _entered = step.enter();
    step.record("later", 2.5f64);
    step.record("n", 3);
    quillow::event!(target: "app", Level::WARN, ratio = 0.5, ok = true, big = u128::MAX, nan = f64::NAN, list = ?vec![1, 2], "odd \"note\": {}", note);
}

#[test]
fn nested_spans_with_fields_and_close_lines() {
    let buffer = Buffer::default();
    let json = Json::builder()
        .with_filter(Filter::parse("debug").unwrap())
        .with_span_events(SpanEvents::CLOSE)
        .with_writer(buffer.clone())
        .build();
    quillow::with_default(json, || job(7, "tab\tand\nnewline, \u{1} and ü"));
    let lines = lines(&buffer);
    assert_eq!(lines.len(), 3, "{}", buffer.text());
    for line in &lines {
        let keys: Vec<&String> = match line {
            Value::Object(members) => members.keys().collect(),
            _ => panic!("not an object"),
        };
        assert_eq!(
            keys,
            ["fields", "level", "name", "spans", "target", "timestamp"]
        );
        let time = line.get("timestamp").str();
        assert!(
            time.len() == 27 && time.ends_with('Z') && &time[10..11] == "T",
            "{}",
            time
        );
        assert_eq!(line.get("target").str(), "app");
    }

    let event = &lines[0];
    assert_eq!(event.get("level").str(), "WARN");
    assert!(event.get("name").str().starts_with("event "), "{:?}", event);
    let fields = event.get("fields");
    assert_eq!(
        fields.get("message").str(),
        "odd \"note\": tab\tand\nnewline, \u{1} and ü"
    );
    assert_eq!(fields.get("ratio").number(), 0.5);
    assert_eq!(fields.get("ok"), &Value::Bool(true));
    assert_eq!(fields.get("big"), &Value::Number(u128::MAX.to_string()));
    assert_eq!(fields.get("nan").str(), "NaN");
    assert_eq!(fields.get("list").str(), "[1, 2]");
    let spans = event.get("spans").array();
    assert_eq!(spans.len(), 2);
    assert_eq!(spans[0].get("name").str(), "job");
    let job_fields = spans[0].get("fields");
    assert_eq!(job_fields.get("id").number(), 7.0);
    assert_eq!(
        job_fields.get("note").str(),
        "tab\tand\nnewline, \u{1} and ü"
    );
    assert_eq!(job_fields.get("kind").str(), "batch");
    // Recording a field again replaces its value.
    assert_eq!(spans[1].get("name").str(), "step");
    let step_fields = spans[1].get("fields");
    assert_eq!(step_fields.get("n").number(), 3.0);
    assert_eq!(step_fields.get("later").number(), 2.5);

    // The inner span closes first; each close line sits in its own span.
    for (line, name, depth) in [(&lines[1], "step", 2), (&lines[2], "job", 1)] {
        assert_eq!(line.get("name").str(), name);
        let fields = line.get("fields");
        assert_eq!(fields.get("message").str(), "close");
        assert!(fields.get("time.busy_ns").number() >= 0.0);
        assert!(fields.get("time.idle_ns").number() >= 0.0);
        let spans = line.get("spans").array();
        assert_eq!(spans.len(), depth);
        assert_eq!(spans[depth - 1].get("name").str(), name);
    }
    assert_eq!(lines[1].get("level").str(), "DEBUG");
    assert_eq!(lines[2].get("level").str(), "INFO");
}

// Objects at INFO into `buffer`, without timestamps, with the given lifecycle lines.
fn untimed_at_info(buffer: &Buffer, events: SpanEvents) -> Json {
    Json::builder()
        .with_filter(Filter::parse("info").unwrap())
        .with_span_events(events)
        .with_writer(buffer.clone())
        .without_time()
        .build()
}

#[test]
fn without_lifecycle_lines_only_events_are_written() {
    let buffer = Buffer::default();
    let json = untimed_at_info(&buffer, SpanEvents::NONE);
    quillow::with_default(json, || {
        let span = quillow::info_span!("s");
        span.in_scope(|| quillow::info!(n = -1));
        quillow::debug!("filtered out");
    });
    let lines = lines(&buffer);
    assert_eq!(lines.len(), 1, "{}", buffer.text());
    assert_eq!(lines[0].get("fields").get("n").number(), -1.0);
    assert!(matches!(&lines[0], Value::Object(members) if !members.contains_key("timestamp")));
}

#[test]
fn new_lines_carry_the_path_down_to_the_new_span() {
    let buffer = Buffer::default();
    let json = untimed_at_info(&buffer, SpanEvents::NEW);
    quillow::with_default(json, || {
        let outer = quillow::info_span!("outer", a = 1);
        let _entered = outer.enter();
        let _inner = quillow::warn_span!("inner", b = "x");
    });
    let lines = lines(&buffer);
    assert_eq!(lines.len(), 2, "{}", buffer.text());
    let inner = &lines[1];
    assert_eq!(inner.get("level").str(), "WARN");
    assert_eq!(inner.get("name").str(), "inner");
    assert_eq!(inner.get("fields").get("message").str(), "new");
    let spans = inner.get("spans").array();
    assert_eq!(spans.len(), 2);
    assert_eq!(spans[0].get("fields").get("a").number(), 1.0);
    assert_eq!(spans[1].get("fields").get("b").str(), "x");
}

#[test]
fn strings_escape_every_control_and_line_separator() {
    let mut hostile: String = (0u8..0x20).map(char::from).collect();
    hostile.push_str("\u{7f} \u{2028} \u{2029} \" \\ \u{85} \u{202e} end");
    let buffer = Buffer::default();
    let json = untimed_at_info(&buffer, SpanEvents::NONE);
    quillow::with_default(json, || quillow::info!(debug = ?hostile, "{}", hostile));
    let text = buffer.text();
    let raw = |c: char| c < ' ' || matches!(c, '\u{7f}' | '\u{2028}' | '\u{2029}');
    assert!(!text.trim_end_matches('\n').chars().any(raw), "{:?}", text);
    let lines = lines(&buffer);
    assert_eq!(lines.len(), 1, "{}", text);
    let fields = lines[0].get("fields");
    assert_eq!(fields.get("message").str(), hostile);
    assert_eq!(fields.get("debug").str(), format!("{:?}", hostile));
}
