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

use crate::core::dispatch;
use crate::core::event::Event;
use crate::core::field::{display, FieldSet, Value, ValueSet};
use crate::core::level::Level;
use crate::core::log_fallback::{crossing, FALLBACK};
use crate::core::metadata::{Kind, Metadata};
use std::collections::HashMap;
use std::sync::Mutex;

#[doc(hidden)]
pub use crate::core::log_fallback::log_enabled;
pub use crate::core::log_fallback::{from_log_level, to_log_level};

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
