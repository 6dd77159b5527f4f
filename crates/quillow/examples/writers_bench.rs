//! What the writer behind the console costs the instrumented thread: a console event (with its
//! time, a message and two fields) through each writer, at 1, 4 and 8 threads, all variants and
//! thread counts taking turns in one run. The first variant, a `Write` value under the console's
//! lock (what every writer was before), is the baseline. Two destinations: `io::sink()`, where
//! writing costs nothing, and a file, where each write is a system call.
//!
//! `cargo run --release -p quillow --example writers_bench [events per thread] [--threads 1,4,8]`

#[path = "support/scaling.rs"]
mod scaling;

use quillow::console::{Console, Filter};
use quillow::writer::{FlushGuard, IntoWriter, NonBlocking};
use quillow::{Dispatch, LevelFilter};
use std::fs::File;
use std::io::{self, Write};

const ROUNDS: usize = 5;

fn console(writer: impl IntoWriter) -> Dispatch {
    Dispatch::new(
        Console::builder()
            .with_filter(Filter::new(LevelFilter::INFO))
            .with_writer(writer)
            .build(),
    )
}

fn events(console: &Dispatch, count: u64) {
    quillow::dispatch::with_dispatch(console, || {
        for n in 0..count {
            quillow::info!(target: "bench", n, user = "ada", "request handled");
        }
    })
}

// The four writers in front of one destination, made by `make`: locked, per line, and
// non-blocking dropping or waiting when full. Returns the lines the non-blocking ones dropped.
fn compare<W: Write + Send + 'static>(
    destination: &str,
    make: impl Fn() -> W + Send + Sync + Clone + 'static,
    threads: &[usize],
    iterations: u64,
) -> (u64, u64) {
    let locked = console(make());
    let per_line = console(quillow::writer::per_line(make.clone()));
    let (lossy, lossy_guard): (NonBlocking, FlushGuard) = NonBlocking::new(make());
    let non_blocking = console(lossy.clone());
    let (waiting, waiting_guard) = NonBlocking::builder().wait_when_full().spawn(make());
    let non_blocking_waiting = console(waiting.clone());

    let run_locked = |_: usize, n: u64| events(&locked, n);
    let run_per_line = |_: usize, n: u64| events(&per_line, n);
    let run_non_blocking = |_: usize, n: u64| events(&non_blocking, n);
    let run_waiting = |_: usize, n: u64| events(&non_blocking_waiting, n);
    let labels = [
        format!("{}, under a lock", destination),
        format!("per_line({})", destination),
        format!("NonBlocking::new({})", destination),
        "NonBlocking, wait_when_full".to_string(),
    ];
    let results = scaling::measure_side_by_side(
        &[
            (labels[0].as_str(), &run_locked),
            (labels[1].as_str(), &run_per_line),
            (labels[2].as_str(), &run_non_blocking),
            (labels[3].as_str(), &run_waiting),
        ],
        threads,
        iterations,
        ROUNDS,
    );
    scaling::print_side_by_side(&results);
    drop(lossy_guard);
    drop(waiting_guard);
    (lossy.dropped_lines(), waiting.dropped_lines())
}

fn main() {
    let iterations: u64 = std::env::args()
        .nth(1)
        .and_then(|arg| arg.parse().ok())
        .unwrap_or(100_000);
    let threads = if std::env::args().any(|arg| arg == "--threads") {
        scaling::thread_counts()
    } else {
        vec![1, 4, 8]
    };
    // Lines sent to each non-blocking writer: every count, one warm-up round and ROUNDS more.
    let sent: u64 =
        threads.iter().sum::<usize>() as u64 * (ROUNDS as u64 * iterations + iterations / 10 + 1);

    println!("== to io::sink()");
    let (dropped, waited) = compare("io::sink()", io::sink, &threads, iterations);
    println!(
        "dropped of {} lines: {} (dropping), {} (waiting)\n",
        sent, dropped, waited
    );

    let path =
        std::env::temp_dir().join(format!("quillow-writers-bench-{}.log", std::process::id()));
    let file: &'static File = Box::leak(Box::new(File::create(&path).expect("a temporary file")));
    println!("== to a file ({})", path.display());
    let (dropped, waited) = compare("a file", move || file, &threads, iterations);
    println!(
        "dropped of {} lines: {} (dropping), {} (waiting)",
        sent, dropped, waited
    );
    let _ = std::fs::remove_file(&path);
}
