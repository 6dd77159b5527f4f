//! Measures what a span costs a small function, against the same function without one, in
//! one run: disabled (no subscriber), disabled by level (a subscriber that wants less), and
//! enabled with a subscriber that does nothing.
//!
//! `cargo run --release -p quillow --example span_bench [iterations]`

#[path = "support/quiet.rs"]
mod quiet;

use quiet::Quiet;
use std::time::Instant;

// A barrier against constant folding that also builds with compilers older than
// `std::hint::black_box`: a volatile read cannot be optimised away or predicted.
#[inline(always)]
fn opaque<T: Copy>(value: T) -> T {
    // Safety: reading a live, aligned local.
    unsafe { std::ptr::read_volatile(&value) }
}

#[inline(never)]
fn plain(x: u64) -> u64 {
    x.wrapping_mul(0x9E37_79B9_7F4A_7C15).rotate_left(17) ^ x
}

// The body `#[instrument]` writes for `fn plain(x: u64)`, at the given level.
macro_rules! instrumented {
    ($name:ident, $level:expr) => {
        #[inline(never)]
        fn $name(x: u64) -> u64 {
            #[allow(clippy::suspicious_else_formatting)]
            {
                let __quillow_attr_span;
                let __quillow_attr_guard;
                if ::quillow::level_enabled!($level)
                    || ::quillow::if_log_enabled!($level, { true } else { false })
                {
                    __quillow_attr_span =
                        ::quillow::span!(target: module_path!(), $level, "plain", x = x,);
                    __quillow_attr_guard = __quillow_attr_span.enter();
                }
                #[warn(clippy::suspicious_else_formatting)]
                {
                    x.wrapping_mul(0x9E37_79B9_7F4A_7C15).rotate_left(17) ^ x
                }
            }
        }
    };
}

instrumented!(with_info_span, ::quillow::Level::INFO);
instrumented!(with_debug_span, ::quillow::Level::DEBUG);

// The span made on every call without a level check first, as the asynchronous form does;
// entered directly here, since there is no future to attach it to.
#[inline(never)]
fn with_unchecked_span(x: u64) -> u64 {
    let span = ::quillow::span!(target: module_path!(), ::quillow::Level::INFO, "plain", x = x,);
    let _entered = span.enter();
    x.wrapping_mul(0x9E37_79B9_7F4A_7C15).rotate_left(17) ^ x
}

// Nanoseconds per call of one run of `f` over `iterations` inputs.
fn time_once(f: fn(u64) -> u64, iterations: u64) -> f64 {
    let start = Instant::now();
    let mut acc = 0u64;
    for i in 0..iterations {
        acc = acc.wrapping_add(f(opaque(i)));
    }
    let elapsed = start.elapsed().as_nanos() as f64 / iterations as f64;
    opaque(acc);
    elapsed
}

// A labelled function to time.
type Variant = (&'static str, fn(u64) -> u64);

// Times the variants in interleaved rounds after one warm-up round, so that clock ramp-up
// and neighbours on the machine weigh on all of them alike, and prints the best round of
// each against the first variant, the baseline.
fn compare(variants: &[Variant], iterations: u64) {
    for (_, f) in variants {
        time_once(*f, iterations / 10 + 1);
    }
    let mut best = vec![f64::INFINITY; variants.len()];
    for _ in 0..ROUNDS {
        for (slot, (_, f)) in best.iter_mut().zip(variants) {
            *slot = slot.min(time_once(*f, iterations));
        }
    }
    for ((label, _), ns) in variants.iter().zip(&best) {
        println!(
            "{:<46} {:>8.2} ns/call  {:>6.2}x plain",
            label,
            ns,
            ns / best[0]
        );
    }
}

const ROUNDS: usize = 5;

fn main() {
    let iterations: u64 = std::env::args()
        .nth(1)
        .and_then(|arg| arg.parse().ok())
        .unwrap_or(20_000_000);
    println!(
        "{} iterations per round, best of {} rounds",
        iterations, ROUNDS
    );

    println!("without a subscriber:");
    compare(
        &[
            ("plain function", plain),
            ("INFO span (disabled)", with_info_span),
            (
                "INFO span without level check (disabled)",
                with_unchecked_span,
            ),
        ],
        iterations,
    );

    quillow::set_global_default(Quiet(quillow::Level::INFO))
        .expect("the benchmark sets the only global default");
    println!("with a no-op subscriber that wants INFO:");
    compare(
        &[
            ("plain function", plain),
            ("DEBUG span (disabled by level)", with_debug_span),
            ("INFO span (enabled)", with_info_span),
            (
                "INFO span without level check (enabled)",
                with_unchecked_span,
            ),
        ],
        iterations,
    );
}
