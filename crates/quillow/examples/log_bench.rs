//! How records of the `log` facade reach a quillow subscriber as threads are added: a `log`
//! logger installed by `collect_log_records`, a global subscriber that wants INFO and does
//! nothing with events, and records of a few fixed targets.
//!
//! `cargo run --release -p quillow --features log --example log_bench [records per thread]`

#[path = "support/scaling.rs"]
mod scaling;

#[path = "support/quiet.rs"]
mod quiet;

use quiet::Quiet;

const TARGETS: [&str; 8] = [
    "app::db",
    "app::http",
    "app::cache",
    "app::auth",
    "net::client",
    "net::pool",
    "store::index",
    "store::wal",
];

fn main() {
    let records: u64 = std::env::args()
        .nth(1)
        .and_then(|arg| arg.parse().ok())
        .unwrap_or(1_000_000);
    quillow::set_global_default(Quiet(quillow::Level::INFO)).expect("the only global default");
    quillow::log_bridge::collect_log_records().expect("the only `log` logger");
    let result = scaling::measure(
        "log records through collect_log_records",
        &scaling::thread_counts(),
        records,
        5,
        &|thread, records| {
            for i in 0..records {
                let target = TARGETS[(i as usize + thread) % TARGETS.len()];
                log::info!(target: target, "record {}", i);
            }
        },
    );
    result.print();
}
