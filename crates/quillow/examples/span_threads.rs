//! How span throughput scales with threads: each thread creates, enters, exits and closes
//! spans with one field, as an instrumented function does, under the console subscriber and
//! under the JSON one (both writing to `io::sink()`, at DEBUG, without lifecycle lines), and
//! under a subscriber that keeps nothing; a control without spans shows how far the machine
//! itself lets the threads scale.
//!
//! `cargo run --release -p quillow --example span_threads [-- --threads 1,2,4,8,16]
//! [--output console|json|nothing] [--iterations N] [--rounds N] [--no-pin]`
//!
//! Each output is measured in a process of its own, since a global default is set once: without
//! `--output` the example runs itself once per output.

#[path = "support/quiet.rs"]
mod quiet;
#[path = "support/scaling.rs"]
mod scaling;

use quiet::Quiet;
use quillow::console::{Console, Filter, SpanEvents};
use quillow::json::Json;
use quillow::{Level, LevelFilter};
use std::fmt::Write as _;
use std::process::Command;

fn argument(name: &str) -> Option<String> {
    let args: Vec<String> = std::env::args().collect();
    let at = args.iter().position(|arg| arg == name)?;
    args.get(at + 1).cloned()
}

fn spans(iterations: u64) {
    for i in 0..iterations {
        let span = quillow::span!(Level::DEBUG, "work", i);
        let _entered = span.enter();
    }
}

// Work of the same kind without spans (a field formatted into a new string, boxed and freed):
// how far the machine itself, with its other load, lets this many threads scale.
fn control(iterations: u64) {
    for i in 0..iterations {
        let mut text = String::with_capacity(16);
        let _ = write!(text, "i={}", i);
        let boxed = Box::new(text);
        // Safety: a read of a live local, which the optimiser cannot skip.
        unsafe { std::ptr::read_volatile(&boxed.len()) };
    }
}

fn main() {
    let iterations = argument("--iterations")
        .and_then(|n| n.parse().ok())
        .unwrap_or(200_000);
    let threads = scaling::thread_counts();
    let output = match argument("--output") {
        Some(output) => output,
        None => {
            scaling::measure(
                "control: a formatted field per operation, no spans",
                &threads,
                iterations * 10,
                scaling::rounds(5),
                &|_, iterations| control(iterations),
            )
            .print();
            for output in ["console", "json", "nothing"] {
                let mut child = Command::new(std::env::current_exe().expect("own path"));
                child
                    .args(std::env::args().skip(1))
                    .args(["--output", output]);
                let status = child.status().expect("runs itself");
                assert!(status.success(), "the {} run failed", output);
            }
            return;
        }
    };
    let filter = || Filter::new(LevelFilter::DEBUG);
    match output.as_str() {
        "console" => Console::builder()
            .with_filter(filter())
            .with_span_events(SpanEvents::NONE)
            .with_writer(std::io::sink())
            .init(),
        "json" => Json::builder()
            .with_filter(filter())
            .with_span_events(SpanEvents::NONE)
            .with_writer(std::io::sink())
            .init(),
        "nothing" => quillow::set_global_default(Quiet(Level::DEBUG)).expect("the only default"),
        other => panic!("unknown output {:?} (console, json or nothing)", other),
    }
    let label = format!("span with one field, {} output to io::sink()", output);
    scaling::measure(
        &label,
        &threads,
        iterations,
        scaling::rounds(5),
        &|_, iterations| spans(iterations),
    )
    .print();
}
