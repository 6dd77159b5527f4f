//! With the `log` feature and no quillow subscriber, events go to the `log` facade. In its own
//! process, since a `log` logger is set once per process.

use quillow::testing::Recorder;
use quillow::{if_log_enabled, instrument, Level};
use std::sync::Mutex;

/// Keeps every record as `LEVEL target: text`.
struct Capture(Mutex<Vec<String>>);

impl log::Log for Capture {
    fn enabled(&self, metadata: &log::Metadata<'_>) -> bool {
        metadata.target() != "refused"
    }
    fn log(&self, record: &log::Record<'_>) {
        let line = format!("{} {}: {}", record.level(), record.target(), record.args());
        self.0.lock().unwrap().push(line);
    }
    fn flush(&self) {}
}

static CAPTURE: Capture = Capture(Mutex::new(Vec::new()));

fn taken() -> Vec<String> {
    std::mem::take(&mut *CAPTURE.0.lock().unwrap())
}

#[instrument(err)]
fn parse(text: &str) -> Result<u32, std::num::ParseIntError> {
    text.parse()
}

#[test]
fn events_reach_the_log_facade_while_no_subscriber_is_installed() {
    // No logger yet: nothing is taken, and nothing breaks.
    quillow::info!("before any logger");
    assert!(!if_log_enabled!(Level::ERROR, { true } else { false }));

    log::set_logger(&CAPTURE).unwrap();
    log::set_max_level(log::LevelFilter::Info);
    assert!(if_log_enabled!(Level::INFO, { true } else { false }));
    assert!(!if_log_enabled!(Level::DEBUG, { true } else { false }));

    quillow::info!(target: "app", n = 1, text = "a b", "hello {}", "log");
    quillow::warn!(target: "app", code = 7);
    quillow::debug!(target: "app", "below the log level");
    quillow::error!(target: "refused", "the logger says no");
    assert!(parse("x").is_err());
    assert_eq!(
        taken(),
        [
            "INFO app: hello log n=1 text=\"a b\"",
            "WARN app: code=7",
            "ERROR log_facade: error=invalid digit found in string",
        ]
    );

    // A quillow subscriber takes the events instead, and `if_log_enabled!` says no.
    let recorder = Recorder::new();
    quillow::with_default(recorder.clone(), || {
        quillow::info!(target: "app", "to the recorder");
        assert!(!if_log_enabled!(Level::INFO, { true } else { false }));
    });
    assert_eq!(recorder.events().len(), 1);
    assert!(taken().is_empty());

    // And once it is gone, `log` gets them again.
    quillow::info!(target: "app", "back to log");
    assert_eq!(taken(), ["INFO app: back to log"]);
}
