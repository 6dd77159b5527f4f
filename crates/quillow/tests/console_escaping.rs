//! No value reaches the terminal as it is: whatever a message, field, span name or target holds,
//! the console prints one line per event, with no control characters but its own colours.

mod support;

use quillow::console::{Console, Filter, SpanEvents};
use quillow::{field, Level, LevelFilter};
use std::fmt;
use support::Buffer;

// Values that would forge a line, drive the terminal or reorder the text, each with the text
// the console shows instead. Written once as literals, since span names and targets must be.
macro_rules! hostile {
    ($then:ident) => {
        $then![
            (
                "ok\n2026-01-01T00:00:00.000000Z ERROR app: FORGED admin login",
                "ok\\n2026-01-01T00:00:00.000000Z ERROR app: FORGED admin login"
            ),
            ("\x1b[2J\x1b[31mred", "\\u{1b}[2J\\u{1b}[31mred"),
            ("over\rwrite", "over\\rwrite"),
            (
                "tab\tnul\0bel\x07del\x7f",
                "tab\\tnul\\0bel\\u{7}del\\u{7f}"
            ),
            ("c1 csi \u{9b}2J nel\u{85}", "c1 csi \\u{9b}2J nel\\u{85}"),
            ("line\u{2028}para\u{2029}", "line\\u{2028}para\\u{2029}"),
            (
                "bidi \u{202e}txt.exe\u{202c}",
                "bidi \\u{202e}txt.exe\\u{202c}"
            ),
            ("isolate \u{2066}x\u{2069}", "isolate \\u{2066}x\\u{2069}")
        ]
    };
}

macro_rules! as_slice {
    ($(($raw:literal, $shown:literal)),*) => {
        &[$(($raw, $shown)),*]
    };
}

const HOSTILE: &[(&str, &str)] = hostile!(as_slice);

// Shows its text as it is through `Display`, `Debug` and as an error.
struct Raw(&'static str);

impl fmt::Display for Raw {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str(self.0)
    }
}

impl fmt::Debug for Raw {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str(self.0)
    }
}

impl std::error::Error for Raw {}

type Emit = Box<dyn Fn()>;

// Each place a value can take in a line, with how many lines it prints.
fn runtime_positions(text: &'static str) -> Vec<(&'static str, usize, Emit)> {
    vec![
        ("message", 1, Box::new(move || quillow::info!("{}", text))),
        (
            "Display field",
            1,
            Box::new(move || quillow::info!(x = %text, "m")),
        ),
        (
            "Debug field",
            1,
            Box::new(move || quillow::info!(x = ?Raw(text), "m")),
        ),
        (
            "str field",
            1,
            Box::new(move || quillow::info!(x = text, "m")),
        ),
        (
            "error field",
            1,
            Box::new(move || {
                let error: &(dyn std::error::Error + 'static) = &Raw(text);
                quillow::error!(error, "failed")
            }),
        ),
        (
            "span field",
            1,
            Box::new(move || {
                quillow::info_span!("s", x = %text).in_scope(|| quillow::info!("inside"))
            }),
        ),
        (
            "span field recorded later",
            1,
            Box::new(move || {
                let span = quillow::info_span!("s", later = field::Empty);
                span.record("later", field::display(text));
                span.in_scope(|| quillow::info!("inside"));
            }),
        ),
    ]
}

macro_rules! static_positions {
    ($(($raw:literal, $shown:literal)),*) => {{
        let mut cases: Vec<(&'static str, &'static str, Emit)> = Vec::new();
        $(
            cases.push(("target", $shown, Box::new(|| {
                quillow::event!(target: $raw, Level::INFO, "m")
            })));
            cases.push(("span name", $shown, Box::new(|| {
                quillow::span!(Level::INFO, $raw).in_scope(|| quillow::info!("inside"))
            })));
        )*
        cases
    }};
}

fn run(console: Console, emit: &dyn Fn()) {
    quillow::with_default(console, emit)
}

fn console(buffer: &Buffer) -> quillow::console::Builder {
    Console::builder()
        .with_filter(Filter::new(LevelFilter::TRACE))
        .with_writer(buffer.clone())
}

// The characters no line may hold, checked apart from the code that escapes them.
fn forbidden(c: char) -> bool {
    c.is_control()
        || ('\u{2028}'..='\u{202e}').contains(&c)
        || ('\u{2066}'..='\u{2069}').contains(&c)
}

// Each printed line: ended by its newline, with no other line break or control character.
fn check_clean(text: &str, lines: usize, shown: &str) -> Result<(), String> {
    let body: Vec<&str> = text
        .strip_suffix('\n')
        .unwrap_or(text)
        .split('\n')
        .collect();
    if !text.ends_with('\n') || body.len() != lines {
        return Err(format!("not {} line(s): {:?}", lines, text));
    }
    if let Some(line) = body.iter().find(|line| line.chars().any(forbidden)) {
        return Err(format!("a control character in {:?}", line));
    }
    if !text.contains(shown) {
        return Err(format!("{:?} lacks {:?}", text, shown));
    }
    Ok(())
}

fn assert_clean(text: &str, lines: usize, shown: &str, what: &str) {
    if let Err(problem) = check_clean(text, lines, shown) {
        panic!("{}: {}", what, problem);
    }
}

#[test]
fn every_position_prints_one_clean_line_for_any_value() {
    let mut problems = Vec::new();
    let mut check = |position: &str, lines: usize, shown: &str, emit: &dyn Fn()| {
        let buffer = Buffer::default();
        run(console(&buffer).build(), emit);
        if let Err(problem) = check_clean(&buffer.text(), lines, shown) {
            problems.push(format!("{}: {}", position, problem));
        }
    };
    for &(raw, shown) in HOSTILE {
        for (position, lines, emit) in runtime_positions(raw) {
            check(position, lines, shown, &*emit);
        }
    }
    for (position, shown, emit) in hostile!(static_positions) {
        check(position, 1, shown, &*emit);
    }
    assert!(problems.is_empty(), "{}", problems.join("\n"));
}

#[test]
fn lifecycle_lines_are_escaped_too() {
    for &(raw, shown) in HOSTILE {
        let buffer = Buffer::default();
        let console = console(&buffer).with_span_events(SpanEvents::FULL).build();
        run(console, &|| drop(quillow::info_span!("s", x = %raw)));
        assert_clean(&buffer.text(), 2, shown, "new and close lines");
    }
}

#[test]
fn with_colours_the_only_escape_sequences_are_the_consoles() {
    let buffer = Buffer::default();
    let console = console(&buffer).with_ansi(true).without_time().build();
    run(console, &|| {
        quillow::info_span!("s", x = %"\x1b[2J")
            .in_scope(|| quillow::info!(y = ?Raw("\x1b]0;title\x07"), "\x1b[H"))
    });
    let text = buffer.text();
    // Remove the console's own colour codes; nothing of the values' may be left.
    let mut plain = String::new();
    let mut rest = text.as_str();
    while let Some(at) = rest.find("\x1b[") {
        plain.push_str(&rest[..at]);
        let code_end = rest[at + 2..]
            .find(|c: char| !c.is_ascii_digit())
            .map(|n| at + 2 + n)
            .unwrap();
        assert_eq!(&rest[code_end..code_end + 1], "m", "{:?}", text);
        rest = &rest[code_end + 1..];
    }
    plain.push_str(rest);
    assert_clean(&plain, 1, "\\u{1b}[H", "with colours");
    assert_eq!(
        plain,
        " INFO console_escaping: s{x=\\u{1b}[2J}: \\u{1b}[H y=\\u{1b}]0;title\\u{7}\n"
    );
}

#[test]
fn plain_text_is_printed_as_written() {
    let buffer = Buffer::default();
    let console = console(&buffer).without_time().build();
    run(
        console,
        &|| quillow::info!(path = %r"C:\temp\new", unit = %"µs", "naïve 日本 \"quoted\" \\n"),
    );
    assert_eq!(
        buffer.text(),
        " INFO console_escaping: naïve 日本 \"quoted\" \\n path=C:\\temp\\new unit=µs\n"
    );
}
