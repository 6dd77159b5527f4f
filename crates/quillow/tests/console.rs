//! The console's lines, written to a buffer.

mod support;

use quillow::console::{Builder, Console, Filter, SpanEvents};
use quillow::{field, instrument, Level, LevelFilter};
use std::time::Duration;
use support::{block_on_pausing, parse_duration, Buffer, Yield};

// Lines at `filter` into `buffer`, without times, so that they can be compared.
fn untimed(filter: &str, buffer: &Buffer) -> Builder {
    Console::builder()
        .with_filter(Filter::parse(filter).unwrap())
        .with_writer(buffer.clone())
        .without_time()
}

fn console(filter: &str, buffer: &Buffer) -> Console {
    untimed(filter, buffer).build()
}

#[test]
fn lines_show_level_target_spans_message_and_fields() {
    let buffer = Buffer::default();
    quillow::with_default(console("trace", &buffer), || {
        let outer = quillow::span!(target: "app", Level::INFO, "outer", x = 1);
        let _outer = outer.enter();
        let inner =
            quillow::span!(target: "app", Level::DEBUG, "inner", name = "a", later = field::Empty);
        let _inner = inner.enter();
        quillow::event!(target: "app::jobs", Level::INFO, key = "value", n = 3, "message {}", 1);
        inner.record("later", true);
        quillow::event!(target: "app", Level::WARN, error = %"disk full");
        let bare = quillow::span!(target: "app", Level::INFO, "bare");
        bare.in_scope(|| quillow::event!(target: "app", Level::ERROR, "no fields"));
        quillow::event!(target: "app", parent: None, Level::TRACE, "at the root");
        quillow::event!(target: "app", parent: &outer, Level::DEBUG, "under outer only");
    });
    let expected = concat!(
        " INFO app::jobs: outer{x=1}:inner{name=\"a\"}: message 1 key=\"value\" n=3\n",
        " WARN app: outer{x=1}:inner{name=\"a\" later=true}: error=disk full\n",
        "ERROR app: outer{x=1}:inner{name=\"a\" later=true}:bare: no fields\n",
        "TRACE app: at the root\n",
        "DEBUG app: outer{x=1}: under outer only\n",
    );
    assert_eq!(buffer.text(), expected);
}

#[test]
fn the_filter_selects_lines_by_target_and_level() {
    let buffer = Buffer::default();
    quillow::with_default(console("warn,app=debug,app::noisy=off", &buffer), || {
        quillow::event!(target: "app::db", Level::DEBUG, "kept");
        quillow::event!(target: "app::db", Level::TRACE, "too verbose");
        quillow::event!(target: "app::noisy", Level::ERROR, "silenced");
        quillow::event!(target: "lib", Level::INFO, "below the default");
        quillow::event!(target: "lib", Level::WARN, "default");
        let hidden = quillow::span!(target: "lib", Level::INFO, "hidden");
        assert!(hidden.is_disabled());
    });
    assert_eq!(buffer.text(), "DEBUG app::db: kept\n WARN lib: default\n");
}

#[test]
fn time_and_colours_when_asked_for() {
    let buffer = Buffer::default();
    let console = Console::builder()
        .with_filter(Filter::new(LevelFilter::INFO))
        .with_writer(buffer.clone())
        .with_ansi(true)
        .build();
    quillow::with_default(console, || {
        let span = quillow::span!(target: "t", Level::INFO, "s", a = 1);
        span.in_scope(|| quillow::event!(target: "t", Level::ERROR, "red"));
    });
    let line = buffer.text();
    // The time comes first, dimmed: `YYYY-MM-DDTHH:MM:SS.ffffffZ`.
    assert!(line.starts_with("\x1b[2m"), "{:?}", line);
    let time = &line[4..31];
    assert_eq!(
        (time.len(), &time[4..5], &time[10..11], &time[26..]),
        (27, "-", "T", "Z"),
        "{:?}",
        line
    );
    assert!(line.contains("\x1b[31mERROR\x1b[0m"), "{:?}", line);
    assert!(
        line.contains("\x1b[1ms\x1b[0m{\x1b[3ma\x1b[0m=1}"),
        "{:?}",
        line
    );
    assert!(line.ends_with(": red\n"), "{:?}", line);

    // Without a terminal and without a request there are no escape codes.
    let plain = Buffer::default();
    quillow::with_default(console_at_info(&plain), || {
        quillow::event!(Level::INFO, "x")
    });
    assert!(!plain.text().contains('\x1b'));
}

fn console_at_info(buffer: &Buffer) -> Console {
    Console::builder()
        .with_filter(Filter::new(LevelFilter::INFO))
        .with_writer(buffer.clone())
        .build()
}

#[test]
fn a_field_whose_formatting_emits_an_event_does_not_deadlock() {
    struct Chatty;
    impl std::fmt::Debug for Chatty {
        fn fmt(&self, f: &mut std::fmt::Formatter<'_>) -> std::fmt::Result {
            quillow::event!(target: "inner", Level::INFO, "from debug");
            f.write_str("chatty")
        }
    }
    let buffer = Buffer::default();
    quillow::with_default(console("info", &buffer), || {
        let span = quillow::span!(target: "t", Level::INFO, "s", c = ?Chatty);
        span.in_scope(|| quillow::event!(target: "t", Level::INFO, c = ?Chatty));
    });
    assert_eq!(
        buffer.text(),
        " INFO inner: from debug\n INFO inner: s{c=chatty}: from debug\n INFO t: s{c=chatty}: c=chatty\n"
    );
}

#[test]
fn threads_write_whole_lines_and_see_only_their_own_spans() {
    let buffer = Buffer::default();
    let console = quillow::Dispatch::new(console("info", &buffer));
    let threads: Vec<_> = (0..8)
        .map(|n| {
            let console = console.clone();
            std::thread::spawn(move || {
                quillow::dispatch::with_dispatch(&console, || {
                    let span = quillow::span!(target: "t", Level::INFO, "worker", n = n);
                    let _entered = if n % 2 == 0 { Some(span.enter()) } else { None };
                    for i in 0..50 {
                        quillow::event!(target: "t", Level::INFO, i = i, "from {}", n);
                    }
                })
            })
        })
        .collect();
    for thread in threads {
        thread.join().unwrap();
    }
    let text = buffer.text();
    let lines: Vec<&str> = text.lines().collect();
    assert_eq!(lines.len(), 400);
    for line in lines {
        let n: usize = line
            .split("from ")
            .nth(1)
            .unwrap()
            .split(' ')
            .next()
            .unwrap()
            .parse()
            .unwrap();
        let expected_prefix = if n % 2 == 0 {
            format!(" INFO t: worker{{n={}}}: from {} i=", n, n)
        } else {
            format!(" INFO t: from {} i=", n)
        };
        assert!(line.starts_with(&expected_prefix), "{:?}", line);
    }
}

#[instrument(target = "app")]
fn sleepy(n: u32) {
    std::thread::sleep(Duration::from_millis(40));
}

#[instrument(target = "app")]
async fn waits() {
    std::thread::sleep(Duration::from_millis(20));
    Yield::default().await;
}

// The line's fields `time.busy` and `time.idle`.
fn timing(line: &str) -> (Duration, Duration) {
    let field = |name: &str| {
        let text = line.split(name).nth(1).expect(line);
        parse_duration(text.split_whitespace().next().unwrap())
    };
    (field("time.busy="), field("time.idle="))
}

#[test]
fn close_lines_tell_how_long_a_span_was_busy_and_idle() {
    let buffer = Buffer::default();
    let console = untimed("info", &buffer)
        .with_span_events(SpanEvents::CLOSE)
        .build();
    quillow::with_default(console, || {
        sleepy(3);
        // Busy for 20ms in the first poll, idle for the 60ms the executor pauses.
        block_on_pausing(waits(), Duration::from_millis(60));
        let outer = quillow::span!(target: "app", Level::INFO, "outer");
        outer.in_scope(|| quillow::span!(target: "app", Level::INFO, "inner", x = 1));
    });
    let text = buffer.text();
    let lines: Vec<&str> = text.lines().collect();
    assert_eq!(lines.len(), 4, "{}", text);
    let expected = [
        " INFO app: sleepy{n=3}: close time.busy=",
        " INFO app: waits: close time.busy=",
        " INFO app: outer:inner{x=1}: close time.busy=",
        " INFO app: outer: close time.busy=",
    ];
    for (line, start) in lines.iter().zip(expected.iter()) {
        assert!(line.starts_with(start), "{:?}", line);
    }
    // Sleeps last at least as long as asked; the slack allows for a loaded machine.
    let slack = Duration::from_millis(150);
    let within = |d: Duration, low: u64| {
        d >= Duration::from_millis(low) && d < Duration::from_millis(low) + slack
    };
    let (busy, idle) = timing(lines[0]);
    assert!(within(busy, 40) && idle < slack, "{}", lines[0]);
    let (busy, idle) = timing(lines[1]);
    assert!(within(busy, 20) && within(idle, 60), "{}", lines[1]);
    let (busy, idle) = timing(lines[2]);
    assert!(busy == Duration::ZERO && idle < slack, "{}", lines[2]);
}

#[test]
fn new_lines_show_the_span_with_its_fields_in_its_parents() {
    let buffer = Buffer::default();
    let console = untimed("info", &buffer)
        .with_span_events(SpanEvents::NEW)
        .build();
    quillow::with_default(console, || {
        let outer = quillow::span!(target: "app", Level::INFO, "outer", a = 1);
        let _entered = outer.enter();
        let _inner = quillow::span!(target: "app", Level::WARN, "inner", b = "x");
        quillow::event!(target: "app", Level::INFO, "between");
    });
    assert_eq!(
        buffer.text(),
        concat!(
            " INFO app: outer{a=1}: new\n",
            " WARN app: outer{a=1}:inner{b=\"x\"}: new\n",
            " INFO app: outer{a=1}: between\n",
        )
    );
}
