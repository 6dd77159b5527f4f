//! The console's lines, written to a buffer.

use quillow::console::{Console, Filter};
use quillow::{field, Level, LevelFilter};
use std::io::{self, Write};
use std::sync::{Arc, Mutex};

#[derive(Clone, Default)]
struct Buffer(Arc<Mutex<Vec<u8>>>);

impl Write for Buffer {
    fn write(&mut self, bytes: &[u8]) -> io::Result<usize> {
        self.0.lock().unwrap().write(bytes)
    }
    fn flush(&mut self) -> io::Result<()> {
        Ok(())
    }
}

impl Buffer {
    fn text(&self) -> String {
        String::from_utf8(self.0.lock().unwrap().clone()).unwrap()
    }
}

fn console(filter: &str, buffer: &Buffer) -> Console {
    Console::builder()
        .with_filter(Filter::parse(filter).unwrap())
        .with_writer(buffer.clone())
        .without_time()
        .build()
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
