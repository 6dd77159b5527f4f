//! How a piece of work scales with threads, shared by the benchmark examples: each thread count
//! runs the same work per thread, the counts take turns round after round (so that clock
//! ramp-up and neighbours on the machine weigh on all of them alike), and the best round of each
//! count is reported as aggregate throughput and as a ratio to one thread's.

// Each example uses part of this module.
#![allow(dead_code)]

use std::sync::Barrier;
use std::time::{Duration, Instant};

/// The work of one thread: `work(thread_index, iterations)`.
pub type Work<'a> = &'a (dyn Fn(usize, u64) + Sync);

/// The best time of each thread count, in the order of `threads`.
pub struct Scaling {
    pub label: String,
    pub iterations: u64,
    pub results: Vec<(usize, Duration)>,
}

/// Runs `work` on each count of `threads` at once, `rounds` times after one warm-up round.
pub fn measure(
    label: &str,
    threads: &[usize],
    iterations: u64,
    rounds: usize,
    work: Work<'_>,
) -> Scaling {
    for &count in threads {
        run_once(count, iterations / 10 + 1, work);
    }
    let mut best = vec![Duration::MAX; threads.len()];
    for _ in 0..rounds {
        for (slot, &count) in best.iter_mut().zip(threads) {
            *slot = (*slot).min(run_once(count, iterations, work));
        }
    }
    Scaling {
        label: label.to_string(),
        iterations,
        results: threads.iter().copied().zip(best).collect(),
    }
}

/// Runs each of `variants` on each count of `threads`, `rounds` times after one warm-up round,
/// every variant and count taking its turn in each round, so that the variants compare as
/// fairly as the counts do. One result per variant, in order.
pub fn measure_side_by_side(
    variants: &[(&str, Work<'_>)],
    threads: &[usize],
    iterations: u64,
    rounds: usize,
) -> Vec<Scaling> {
    for (_, work) in variants {
        for &count in threads {
            run_once(count, iterations / 10 + 1, *work);
        }
    }
    let mut best = vec![vec![Duration::MAX; threads.len()]; variants.len()];
    for _ in 0..rounds {
        for ((_, work), best) in variants.iter().zip(best.iter_mut()) {
            for (slot, &count) in best.iter_mut().zip(threads) {
                *slot = (*slot).min(run_once(count, iterations, *work));
            }
        }
    }
    variants
        .iter()
        .zip(best)
        .map(|((label, _), best)| Scaling {
            label: label.to_string(),
            iterations,
            results: threads.iter().copied().zip(best).collect(),
        })
        .collect()
}

/// Prints, for each thread count, every variant's time per operation and thread and its
/// aggregate rate against the first variant's at the same count.
pub fn print_side_by_side(variants: &[Scaling]) {
    let base = &variants[0];
    println!(
        "{} operations per thread, best round; ratio = aggregate rate / {}'s",
        base.iterations, base.label
    );
    for &(count, _) in &base.results {
        println!("  {} thread(s):", count);
        for variant in variants {
            let (_, time) = variant.results.iter().find(|(n, _)| *n == count).unwrap();
            println!(
                "    {:<44} {:>10.1} ns/op/thread   {:>6.2}x",
                variant.label,
                time.as_nanos() as f64 / variant.iterations as f64,
                variant.throughput(count) / base.throughput(count)
            );
        }
    }
}

// The wall time from the moment all `count` threads are released until the last one is done.
fn run_once(count: usize, iterations: u64, work: Work<'_>) -> Duration {
    let start_line = Barrier::new(count + 1);
    std::thread::scope(|scope| {
        let handles: Vec<_> = (0..count)
            .map(|index| {
                let start_line = &start_line;
                scope.spawn(move || {
                    pin_to_own_cpu(index);
                    start_line.wait();
                    work(index, iterations);
                })
            })
            .collect();
        start_line.wait();
        let started = Instant::now();
        for handle in handles {
            handle.join().expect("a benchmark thread panicked");
        }
        started.elapsed()
    })
}

// Fresh threads that the kernel first places on one CPU share it until it balances them, which
// on a short round measures the scheduler instead of the work: each thread gets a CPU of its
// own, the `index`-th of those the process may use. Off with `--no-pin`.
#[cfg(target_os = "linux")]
fn pin_to_own_cpu(index: usize) {
    const WORDS: usize = 16; // 1024 CPUs, the size of the C library's cpu_set_t
    extern "C" {
        fn sched_getaffinity(pid: i32, size: usize, mask: *mut u64) -> i32;
        fn sched_setaffinity(pid: i32, size: usize, mask: *const u64) -> i32;
    }
    if std::env::args().any(|arg| arg == "--no-pin") {
        return;
    }
    let mut allowed = [0u64; WORDS];
    // Safety: both calls read or write exactly the mask they are given, for this thread (0).
    unsafe {
        if sched_getaffinity(0, std::mem::size_of_val(&allowed), allowed.as_mut_ptr()) != 0 {
            return;
        }
        let cpus: Vec<usize> = (0..WORDS * 64)
            .filter(|&cpu| allowed[cpu / 64] & (1 << (cpu % 64)) != 0)
            .collect();
        if cpus.is_empty() {
            return;
        }
        let cpu = cpus[index % cpus.len()];
        let mut mask = [0u64; WORDS];
        mask[cpu / 64] = 1 << (cpu % 64);
        sched_setaffinity(0, std::mem::size_of_val(&mask), mask.as_ptr());
    }
}

#[cfg(not(target_os = "linux"))]
fn pin_to_own_cpu(_: usize) {}

impl Scaling {
    /// Aggregate operations per second with `count` threads.
    pub fn throughput(&self, count: usize) -> f64 {
        let (_, time) = self
            .results
            .iter()
            .find(|(threads, _)| *threads == count)
            .expect("a measured thread count");
        (count as u64 * self.iterations) as f64 / time.as_secs_f64()
    }

    /// Prints one line per thread count: time per operation and thread, aggregate rate, and
    /// the aggregate rate against the first count's.
    pub fn print(&self) {
        println!(
            "{} ({} operations per thread, best round):",
            self.label, self.iterations
        );
        println!(
            "  threads   ns/op/thread   aggregate Mop/s   vs {} thread(s)",
            self.results[0].0
        );
        let base = self.throughput(self.results[0].0);
        for &(count, time) in &self.results {
            let rate = self.throughput(count);
            println!(
                "  {:>7}   {:>12.1}   {:>15.2}   {:>8.2}x",
                count,
                time.as_nanos() as f64 / self.iterations as f64,
                rate / 1e6,
                rate / base
            );
        }
    }
}

/// The thread counts to measure: from the command line (`--threads 1,2,4`), else 1 to 16.
pub fn thread_counts() -> Vec<usize> {
    let args: Vec<String> = std::env::args().collect();
    args.iter()
        .position(|arg| arg == "--threads")
        .and_then(|at| args.get(at + 1))
        .map(|list| {
            list.split(',')
                .filter_map(|n| n.trim().parse().ok())
                .collect()
        })
        .unwrap_or_else(|| vec![1, 2, 4, 8, 16])
}

/// The rounds to run: from the command line (`--rounds 10`), else `default`. On a machine that
/// others share, more rounds give each thread count more chances at a quiet moment.
pub fn rounds(default: usize) -> usize {
    let args: Vec<String> = std::env::args().collect();
    args.iter()
        .position(|arg| arg == "--rounds")
        .and_then(|at| args.get(at + 1))
        .and_then(|n| n.trim().parse().ok())
        .filter(|&n| n > 0)
        .unwrap_or(default)
}
