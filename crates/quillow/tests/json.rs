//! The JSON-lines subscriber: every line is parsed back as JSON and its content checked.

mod support;

use quillow::console::{Filter, SpanEvents};
use quillow::json::Json;
use quillow::{field, instrument, Level};
use std::collections::BTreeMap;
use support::Buffer;

/// A parsed JSON value; objects keep their keys sorted, numbers keep their text.
#[derive(Debug, PartialEq)]
enum Value {
    Null,
    Bool(bool),
    Number(String),
    Str(String),
    Array(Vec<Value>),
    Object(BTreeMap<String, Value>),
}

impl Value {
    fn get(&self, key: &str) -> &Value {
        match self {
            Value::Object(members) => members
                .get(key)
                .unwrap_or_else(|| panic!("no key {:?} in {:?}", key, self)),
            _ => panic!("not an object: {:?}", self),
        }
    }

    fn str(&self) -> &str {
        match self {
            Value::Str(text) => text,
            _ => panic!("not a string: {:?}", self),
        }
    }

    fn number(&self) -> f64 {
        match self {
            Value::Number(text) => text.parse().unwrap(),
            _ => panic!("not a number: {:?}", self),
        }
    }

    fn array(&self) -> &[Value] {
        match self {
            Value::Array(items) => items,
            _ => panic!("not an array: {:?}", self),
        }
    }
}

/// A strict parser of one JSON text: whatever it accepts is valid JSON.
struct Parser<'a> {
    rest: &'a str,
}

impl<'a> Parser<'a> {
    fn parse(text: &'a str) -> Value {
        let mut parser = Parser { rest: text };
        let value = parser.value();
        assert!(
            parser.rest.is_empty(),
            "text after the value: {:?}",
            parser.rest
        );
        value
    }

    fn eat(&mut self, prefix: &str) -> bool {
        match self.rest.strip_prefix(prefix) {
            Some(rest) => {
                self.rest = rest;
                true
            }
            None => false,
        }
    }

    fn expect(&mut self, prefix: &str) {
        assert!(self.eat(prefix), "expected {:?} at {:?}", prefix, self.rest);
    }

    fn value(&mut self) -> Value {
        if self.eat("null") {
            Value::Null
        } else if self.eat("true") {
            Value::Bool(true)
        } else if self.eat("false") {
            Value::Bool(false)
        } else if self.rest.starts_with('"') {
            Value::Str(self.string())
        } else if self.eat("[") {
            let mut items = Vec::new();
            if !self.eat("]") {
                loop {
                    items.push(self.value());
                    if self.eat("]") {
                        break;
                    }
                    self.expect(",");
                }
            }
            Value::Array(items)
        } else if self.eat("{") {
            let mut members = BTreeMap::new();
            if !self.eat("}") {
                loop {
                    let key = self.string();
                    self.expect(":");
                    let value = self.value();
                    assert!(
                        members.insert(key.clone(), value).is_none(),
                        "key {:?} twice",
                        key
                    );
                    if self.eat("}") {
                        break;
                    }
                    self.expect(",");
                }
            }
            Value::Object(members)
        } else {
            self.number()
        }
    }

    // -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
    fn number(&mut self) -> Value {
        let bytes = self.rest.as_bytes();
        let mut i = 0;
        let digits = |i: &mut usize| {
            let start = *i;
            while *i < bytes.len() && bytes[*i].is_ascii_digit() {
                *i += 1;
            }
            *i - start
        };
        if bytes.first() == Some(&b'-') {
            i += 1;
        }
        let whole = digits(&mut i);
        assert!(whole > 0, "not a value at {:?}", self.rest);
        assert!(
            whole == 1 || bytes[i - whole] != b'0',
            "leading zero: {:?}",
            self.rest
        );
        if bytes.get(i) == Some(&b'.') {
            i += 1;
            assert!(digits(&mut i) > 0, "bad fraction: {:?}", self.rest);
        }
        if matches!(bytes.get(i), Some(b'e') | Some(b'E')) {
            i += 1;
            if matches!(bytes.get(i), Some(b'+') | Some(b'-')) {
                i += 1;
            }
            assert!(digits(&mut i) > 0, "bad exponent: {:?}", self.rest);
        }
        let (number, rest) = self.rest.split_at(i);
        self.rest = rest;
        Value::Number(number.to_owned())
    }

    fn string(&mut self) -> String {
        self.expect("\"");
        let mut out = String::new();
        let mut chars = self.rest.char_indices();
        while let Some((i, c)) = chars.next() {
            match c {
                '"' => {
                    self.rest = &self.rest[i + 1..];
                    return out;
                }
                '\\' => match chars.next().map(|(_, c)| c) {
                    Some('"') => out.push('"'),
                    Some('\\') => out.push('\\'),
                    Some('/') => out.push('/'),
                    Some('n') => out.push('\n'),
                    Some('r') => out.push('\r'),
                    Some('t') => out.push('\t'),
                    Some('b') => out.push('\u{8}'),
                    Some('f') => out.push('\u{c}'),
                    Some('u') => {
                        let hex: String = (0..4)
                            .filter_map(|_| chars.next().map(|(_, c)| c))
                            .collect();
                        let code = u32::from_str_radix(&hex, 16).expect("bad \\u escape");
                        out.push(char::from_u32(code).expect("a surrogate"));
                    }
                    other => panic!("bad escape {:?}", other),
                },
                c if (c as u32) < 0x20 => panic!("raw control character {:?} in a string", c),
                c => out.push(c),
            }
        }
        panic!("unterminated string")
    }
}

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
