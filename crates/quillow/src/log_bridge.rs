//! Both ways between quillow and the `log` facade (the Cargo feature `log`).
//!
//! - While no quillow subscriber is installed, quillow's events go to the `log` facade, so a
//!   library instrumented with quillow still reaches a program that only set up a `log`
//!   logger. Spans are not forwarded; [`if_log_enabled!`](crate::if_log_enabled) tells
//!   whether `log` takes records of a level.
//! - [`collect_log_records`] makes the records of libraries that log through `log` reach the
//!   current quillow subscriber, such as the [`console`](crate::console), as events.
//!
//! ```
//! quillow::console::init();
//! quillow::log_bridge::collect_log_records().unwrap();
//! log::warn!(target: "other_library", "disk {}% full", 93);
//! ```

use crate::dispatch::{self, Dispatch};
use crate::field::{display, FieldSet, Value, ValueSet};
use crate::span::{Attributes, Id, Record};
use crate::{Event, Interest, Kind, Level, LevelFilter, Metadata, Subscriber};
use std::cell::Cell;
use std::collections::HashMap;
use std::fmt::Write as _;
use std::sync::Mutex;

/// The `log` level of a quillow level.
pub fn to_log_level(level: Level) -> log::Level {
    if level == Level::ERROR {
        log::Level::Error
    } else if level == Level::WARN {
        log::Level::Warn
    } else if level == Level::INFO {
        log::Level::Info
    } else if level == Level::DEBUG {
        log::Level::Debug
    } else {
        log::Level::Trace
    }
}

/// The quillow level of a `log` level.
pub fn from_log_level(level: log::Level) -> Level {
    match level {
        log::Level::Error => Level::ERROR,
        log::Level::Warn => Level::WARN,
        log::Level::Info => Level::INFO,
        log::Level::Debug => Level::DEBUG,
        log::Level::Trace => Level::TRACE,
    }
}

/// True when the `log` facade takes records of `level` and no quillow subscriber is
/// installed on this thread, that is when quillow's events of that level go to `log`. This
/// is what `if_log_enabled!` asks.
#[doc(hidden)]
pub fn log_enabled(level: Level) -> bool {
    to_log_level(level) <= log::max_level()
        && dispatch::get_default(|current| current.is(&FALLBACK))
}

thread_local! {
    // Set while a record crosses the bridge, so that a logger or subscriber that writes
    // through the other side cannot send it round in circles.
    static CROSSING: Cell<bool> = const { Cell::new(false) };
}

// Runs `f` unless a record is already crossing on this thread.
fn crossing(f: impl FnOnce()) {
    struct Reset;
    impl Drop for Reset {
        fn drop(&mut self) {
            let _ = CROSSING.try_with(|flag| flag.set(false));
        }
    }
    if CROSSING.try_with(|flag| flag.replace(true)).unwrap_or(true) {
        return;
    }
    let _reset = Reset;
    f()
}

/// The default of threads while no subscriber is installed: it wants events that the `log`
/// facade would take and hands them over, and wants no spans.
// Not zero-sized, so that its address is its own and `Dispatch::is` tells it apart.
pub(crate) struct LogFallback(#[allow(dead_code)] u8);

static LOG_FALLBACK: LogFallback = LogFallback(0);
pub(crate) static FALLBACK: Dispatch = Dispatch::from_static(&LOG_FALLBACK);

fn log_metadata(metadata: &Metadata) -> log::Metadata<'static> {
    log::Metadata::builder()
        .level(to_log_level(*metadata.level()))
        .target(metadata.target())
        .build()
}

impl Subscriber for LogFallback {
    fn register_callsite(&self, metadata: &'static Metadata) -> Interest {
        // The logger and its level can change at any time, so each event asks.
        if metadata.is_event() {
            Interest::sometimes()
        } else {
            Interest::never()
        }
    }

    fn enabled(&self, metadata: &Metadata) -> bool {
        metadata.is_event()
            && to_log_level(*metadata.level()) <= log::max_level()
            && log::logger().enabled(&log_metadata(metadata))
    }

    fn max_level_hint(&self) -> Option<LevelFilter> {
        // Spans are never wanted, and `level_enabled!` is only asked about spans.
        Some(LevelFilter::OFF)
    }

    fn new_span(&self, _: &Attributes<'_>) -> Id {
        Id::from_u64(u64::MAX)
    }

    fn record(&self, _: &Id, _: &Record<'_>) {}

    fn record_follows_from(&self, _: &Id, _: &Id) {}

    fn event(&self, event: &Event<'_>) {
        crossing(|| {
            let metadata = event.metadata();
            let mut fields = String::new();
            let mut writer = crate::console::FieldWriter::plain(&mut fields);
            event.record(&mut writer);
            let mut text = writer.message.take().unwrap_or_default();
            if !fields.is_empty() {
                if !text.is_empty() {
                    text.push(' ');
                }
                let _ = write!(text, "{}", fields);
            }
            log::logger().log(
                &log::Record::builder()
                    .args(format_args!("{}", text))
                    .level(to_log_level(*metadata.level()))
                    .target(metadata.target())
                    .module_path_static(metadata.module_path())
                    .file_static(metadata.file())
                    .line(metadata.line())
                    .build(),
            );
        })
    }

    fn enter(&self, _: &Id) {}

    fn exit(&self, _: &Id) {}
}

/// Turns the records of the `log` facade into quillow events for the current subscriber:
/// installs a `log` logger and lets every level through to it, so that the subscriber's
/// filter decides. Each record becomes an event of its target and level whose `message` is
/// the record's text. Records logged while no quillow subscriber is installed are dropped.
///
/// # Errors
///
/// When a `log` logger was set before; `log` allows only one per process.
pub fn collect_log_records() -> Result<(), log::SetLoggerError> {
    static COLLECTOR: Collector = Collector;
    log::set_logger(&COLLECTOR)?;
    log::set_max_level(log::LevelFilter::Trace);
    Ok(())
}

struct Collector;

const FIELDS: &[&str] = &["message"];

// One metadata per target and level seen, made once and kept, as callsites are: the set of
// targets is that of the modules that log, which is bounded.
fn metadata_of(target: &str, level: Level) -> &'static Metadata {
    static KNOWN: Mutex<Option<HashMap<(String, Level), &'static Metadata>>> = Mutex::new(None);
    let mut known = KNOWN
        .lock()
        .unwrap_or_else(|poisoned| poisoned.into_inner());
    let known = known.get_or_insert_with(HashMap::new);
    if let Some(metadata) = known.get(&(target.to_owned(), level)) {
        return metadata;
    }
    let name: &'static str = "log record";
    let leaked_target: &'static str = Box::leak(target.to_owned().into_boxed_str());
    let metadata: &'static Metadata = Box::leak(Box::new(Metadata::new(
        name,
        leaked_target,
        level,
        None,
        None,
        None,
        FieldSet::new(FIELDS),
        Kind::Event,
    )));
    known.insert((target.to_owned(), level), metadata);
    metadata
}

impl log::Log for Collector {
    fn enabled(&self, metadata: &log::Metadata<'_>) -> bool {
        let level = from_log_level(metadata.level());
        dispatch::get_default(|current| {
            !current.is(&FALLBACK) && current.enabled(metadata_of(metadata.target(), level))
        })
    }

    fn log(&self, record: &log::Record<'_>) {
        crossing(|| {
            let metadata = metadata_of(record.target(), from_log_level(record.level()));
            dispatch::get_default(|current| {
                if current.is(&FALLBACK) || !current.enabled(metadata) {
                    return;
                }
                let message = display(record.args());
                let values: [Option<&dyn Value>; 1] = [Some(&message)];
                Event::dispatch(metadata, &ValueSet::new(*metadata.fields(), &values));
            })
        })
    }

    fn flush(&self) {}
}
