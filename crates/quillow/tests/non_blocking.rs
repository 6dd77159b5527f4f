//! The non-blocking writer: lines go through a bounded queue to a thread of its own, whole, and
//! every line sent is either written or counted as dropped.

use quillow::console::{Console, Filter};
use quillow::writer::{FlushGuard, NonBlocking};
use quillow::{Dispatch, Level, LevelFilter};
use std::io::{self, Write};
use std::sync::atomic::{AtomicBool, Ordering};
use std::sync::mpsc::{channel, Receiver, Sender};
use std::sync::{Arc, Mutex};
use std::time::{Duration, Instant};

const THREADS: usize = 16;
const EVENTS: usize = 10_000;

// Keeps what it is given; tells when it was dropped, which the writer thread does as it ends.
// With a gate, its first write waits until the gate opens.
struct Sink {
    text: Arc<Mutex<Vec<u8>>>,
    ended: Arc<AtomicBool>,
    gate: Option<Receiver<()>>,
}

#[derive(Clone, Default)]
struct SinkView {
    text: Arc<Mutex<Vec<u8>>>,
    ended: Arc<AtomicBool>,
}

impl SinkView {
    fn sink(&self, gate: Option<Receiver<()>>) -> Sink {
        Sink {
            text: Arc::clone(&self.text),
            ended: Arc::clone(&self.ended),
            gate,
        }
    }

    fn text(&self) -> String {
        String::from_utf8(self.text.lock().unwrap().clone()).unwrap()
    }
}

impl Write for Sink {
    fn write(&mut self, bytes: &[u8]) -> io::Result<usize> {
        if let Some(gate) = self.gate.take() {
            let _ = gate.recv();
        }
        self.text.lock().unwrap().extend_from_slice(bytes);
        Ok(bytes.len())
    }
    fn flush(&mut self) -> io::Result<()> {
        Ok(())
    }
}

impl Drop for Sink {
    fn drop(&mut self) {
        self.ended.store(true, Ordering::SeqCst);
    }
}

fn console(writer: NonBlocking) -> Dispatch {
    Dispatch::new(
        Console::builder()
            .with_filter(Filter::new(LevelFilter::INFO))
            .with_writer(writer)
            .without_time()
            .build(),
    )
}

// THREADS threads send EVENTS events each, all at once.
fn send_from_threads(console: &Dispatch) {
    std::thread::scope(|scope| {
        for thread in 0..THREADS {
            scope.spawn(move || {
                quillow::dispatch::with_dispatch(console, || {
                    for i in 0..EVENTS {
                        quillow::event!(target: "t", Level::INFO, thread, i, "sent");
                    }
                })
            });
        }
    });
}

// The lines written, each checked to be one whole event line that came only once.
fn whole_distinct_lines(text: &str) -> usize {
    let mut seen = vec![vec![false; EVENTS]; THREADS];
    let mut count = 0;
    for line in text.lines() {
        let numbers = line
            .strip_prefix(" INFO t: sent thread=")
            .and_then(|rest| rest.split_once(" i="))
            .and_then(|(t, i)| Some((t.parse::<usize>().ok()?, i.parse::<usize>().ok()?)));
        let (thread, i) = numbers.unwrap_or_else(|| panic!("a broken line: {:?}", line));
        assert!(!seen[thread][i], "written twice: {:?}", line);
        seen[thread][i] = true;
        count += 1;
    }
    assert!(text.is_empty() || text.ends_with('\n'), "a cut last line");
    count
}

type MakeWriter = fn(Sink) -> (NonBlocking, FlushGuard);

#[test]
fn every_line_sent_is_written_whole_or_counted_as_dropped() {
    let sent = (THREADS * EVENTS) as u64;
    // (how the writer is made, whether its sink stalls until all is sent, whether lines may drop)
    let cases: [(&str, MakeWriter, bool, bool); 3] = [
        (
            "a small queue that waits when full",
            |sink| {
                NonBlocking::builder()
                    .capacity(64)
                    .wait_when_full()
                    .spawn(sink)
            },
            false,
            false,
        ),
        ("the default queue", NonBlocking::new, false, true),
        (
            "a tiny queue behind a stalled writer",
            |sink| NonBlocking::builder().capacity(8).spawn(sink),
            true,
            true,
        ),
    ];
    for (what, make, stalled, may_drop) in cases {
        let view = SinkView::default();
        let (open_gate, gate): (Sender<()>, Receiver<()>) = channel();
        let (writer, guard) = make(view.sink(if stalled { Some(gate) } else { None }));
        send_from_threads(&console(writer.clone()));
        drop(open_gate);
        drop(guard);
        assert!(
            view.ended.load(Ordering::SeqCst),
            "{}: the writer thread still runs",
            what
        );

        let written = whole_distinct_lines(&view.text()) as u64;
        let dropped = writer.dropped_lines();
        assert_eq!(
            written + dropped,
            sent,
            "{}: {} written, {} dropped",
            what,
            written,
            dropped
        );
        if !may_drop {
            assert_eq!(dropped, 0, "{}", what);
        }
        if stalled {
            // One batch taken before the stall, then one queue's worth.
            assert!(
                written <= 16 && dropped >= sent - 16,
                "{}: {} written",
                what,
                written
            );
        }
    }
}

#[test]
fn lines_after_the_guard_is_dropped_are_counted_as_dropped() {
    let view = SinkView::default();
    let (writer, guard) = NonBlocking::new(view.sink(None));
    let console = console(writer.clone());
    quillow::dispatch::with_dispatch(&console, || quillow::info!("kept"));
    drop(guard);
    quillow::dispatch::with_dispatch(&console, || quillow::info!("too late"));
    assert_eq!(view.text(), " INFO non_blocking: kept\n");
    assert_eq!(writer.dropped_lines(), 1);
}

// Fails (by panicking or with an error) on its first write, then writes to `text`.
struct FailsOnce {
    panics: bool,
    failed: bool,
    text: Arc<Mutex<Vec<u8>>>,
}

impl Write for FailsOnce {
    fn write(&mut self, bytes: &[u8]) -> io::Result<usize> {
        if !std::mem::replace(&mut self.failed, true) {
            if self.panics {
                panic!("the inner writer panics");
            }
            return Err(io::Error::new(
                io::ErrorKind::Other,
                "the inner writer fails",
            ));
        }
        self.text.lock().unwrap().extend_from_slice(bytes);
        Ok(bytes.len())
    }
    fn flush(&mut self) -> io::Result<()> {
        Ok(())
    }
}

fn wait_for(what: &str, done: impl Fn() -> bool) {
    let start = Instant::now();
    while !done() {
        assert!(
            start.elapsed() < Duration::from_secs(10),
            "waited too long for {}",
            what
        );
        std::thread::sleep(Duration::from_millis(1));
    }
}

#[test]
fn a_failing_or_panicking_writer_loses_its_lines_and_the_next_ones_are_written() {
    for panics in [true, false] {
        let text = Arc::new(Mutex::new(Vec::new()));
        let (writer, guard) = NonBlocking::new(FailsOnce {
            panics,
            failed: false,
            text: Arc::clone(&text),
        });
        let console = console(writer.clone());
        quillow::dispatch::with_dispatch(&console, || quillow::info!("lost"));
        wait_for("the failed write", || writer.dropped_lines() == 1);
        quillow::dispatch::with_dispatch(&console, || quillow::info!("written"));
        drop(guard);
        let text = String::from_utf8(text.lock().unwrap().clone()).unwrap();
        assert_eq!(text, " INFO non_blocking: written\n", "panics: {}", panics);
        assert_eq!(writer.dropped_lines(), 1);
    }
}
