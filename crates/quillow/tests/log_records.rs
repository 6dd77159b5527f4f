//! With the `log` feature, the records of libraries that log through `log` reach the current
//! quillow subscriber. In its own process, since a `log` logger is set once per process.

mod support;

use quillow::console::{Console, Filter};
use support::Buffer;

#[test]
fn log_records_reach_the_console() {
    quillow::log_bridge::collect_log_records().unwrap();
    assert!(quillow::log_bridge::collect_log_records().is_err());

    // Without a subscriber the records go nowhere, and do not come back through quillow's
    // own forwarding to `log`.
    log::info!(target: "other_lib", "dropped");

    let buffer = Buffer::default();
    let console = Console::builder()
        .with_filter(Filter::parse("info,noisy_lib=error").unwrap())
        .with_writer(buffer.clone())
        .without_time()
        .build();
    quillow::with_default(console, || {
        let span = quillow::info_span!(target: "app", "request", id = 3);
        let _entered = span.enter();
        log::warn!(target: "other_lib", "disk {}% full", 93);
        log::debug!(target: "other_lib", "below the filter");
        log::warn!(target: "noisy_lib", "filtered by target");
        log::error!("from this module");
        log::warn!(target: "evil\x1b[2J", "one\n2026-01-01T00:00:00.000000Z ERROR app: forged");
    });
    assert_eq!(
        buffer.text(),
        concat!(
            " WARN other_lib: request{id=3}: disk 93% full\n",
            "ERROR log_records: request{id=3}: from this module\n",
            " WARN evil\\u{1b}[2J: request{id=3}: one\\n2026-01-01T00:00:00.000000Z ERROR app: forged\n",
        )
    );
}
