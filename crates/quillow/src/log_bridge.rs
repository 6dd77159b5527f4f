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
use std::cell::RefCell;
use std::collections::HashMap;
use std::sync::atomic::{AtomicUsize, Ordering};
use std::sync::RwLock;

#[doc(hidden)]
pub use crate::core::log_fallback::log_enabled;
pub use crate::core::log_fallback::{from_log_level, to_log_level};

/// Turns the records of the `log` facade into quillow events for the current subscriber:
/// installs a `log` logger and lets every level through to it, so that the subscriber's
/// filter decides. Each record becomes an event of its target and level whose `message` is
/// the record's text. Records logged while no quillow subscriber is installed are dropped.
///
/// Each target gets metadata of its own, made once and kept, for the first
/// [`TARGET_BUDGET`] distinct targets: enough for the modules of a program. A program that
/// makes targets up at run time would otherwise keep one per record; past the budget, a record
/// of a new target becomes an event of the target [`OVERFLOW_TARGET`] (filters see that one),
/// with the record's own target in the field `log.target`.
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

/// How many distinct targets get metadata of their own.
pub const TARGET_BUDGET: usize = 1024;

/// The target of records whose own target came past the [`TARGET_BUDGET`].
pub const OVERFLOW_TARGET: &str = "log";

const FIELDS: &[&str] = &["message"];
const OVERFLOW_FIELDS: &[&str] = &["message", "log.target"];

// The metadata of one target, by level (ERROR first).
type ByLevel = [Option<&'static Metadata>; 5];

// The targets seen, shared by all threads; written only when a target or level is new.
static SHARED: RwLock<Option<HashMap<&'static str, ByLevel>>> = RwLock::new(None);

// How many metadata the shared table made and keeps.
static KEPT: AtomicUsize = AtomicUsize::new(0);

thread_local! {
    // What this thread found in the shared table, so that a record of a known target takes
    // no lock; at most TARGET_BUDGET entries, like the table.
    static SEEN: RefCell<HashMap<&'static str, ByLevel>> = RefCell::new(HashMap::new());
}

const fn overflow(level: Level) -> Metadata {
    Metadata::new(
        "log record",
        OVERFLOW_TARGET,
        level,
        None,
        None,
        None,
        FieldSet::new(OVERFLOW_FIELDS),
        Kind::Event,
    )
}

static OVERFLOW: [Metadata; 5] = [
    overflow(Level::ERROR),
    overflow(Level::WARN),
    overflow(Level::INFO),
    overflow(Level::DEBUG),
    overflow(Level::TRACE),
];

/// The number of metadata that the collector keeps for the targets it saw; at most five per
/// target (one per level) and [`TARGET_BUDGET`] targets.
#[doc(hidden)]
pub fn kept_metadata() -> usize {
    KEPT.load(Ordering::Relaxed)
}

// The metadata of records of `target` and `level`: the target's own, or past the budget the
// shared one of the level, which then carries the target as a field (true then).
fn metadata_of(target: &str, level: log::Level) -> (&'static Metadata, bool) {
    let index = level as usize - 1;
    let cached = SEEN
        .try_with(|seen| seen.borrow().get(target).and_then(|levels| levels[index]))
        .ok()
        .flatten();
    if let Some(metadata) = cached {
        return (metadata, false);
    }
    match shared_metadata_of(target, level) {
        Some((key, metadata)) => {
            let _ = SEEN.try_with(|seen| {
                let mut seen = seen.borrow_mut();
                if seen.len() < TARGET_BUDGET || seen.contains_key(key) {
                    seen.entry(key).or_insert([None; 5])[index] = Some(metadata);
                }
            });
            (metadata, false)
        }
        None => (&OVERFLOW[index], true),
    }
}

// Looks the target up in the shared table, adding it while the budget allows.
fn shared_metadata_of(
    target: &str,
    level: log::Level,
) -> Option<(&'static str, &'static Metadata)> {
    let index = level as usize - 1;
    {
        let shared = SHARED
            .read()
            .unwrap_or_else(|poisoned| poisoned.into_inner());
        if let Some((key, levels)) = shared.as_ref().and_then(|t| t.get_key_value(target)) {
            if let Some(metadata) = levels[index] {
                return Some((key, metadata));
            }
        } else if shared.as_ref().map_or(0, HashMap::len) >= TARGET_BUDGET {
            return None;
        }
    }
    let mut shared = SHARED
        .write()
        .unwrap_or_else(|poisoned| poisoned.into_inner());
    let shared = shared.get_or_insert_with(HashMap::new);
    let key = match shared.get_key_value(target) {
        Some((key, _)) => *key,
        None if shared.len() >= TARGET_BUDGET => return None,
        None => Box::leak(target.to_owned().into_boxed_str()),
    };
    let levels = shared.entry(key).or_insert([None; 5]);
    let metadata = *levels[index].get_or_insert_with(|| {
        KEPT.fetch_add(1, Ordering::Relaxed);
        Box::leak(Box::new(Metadata::new(
            "log record",
            key,
            from_log_level(level),
            None,
            None,
            None,
            FieldSet::new(FIELDS),
            Kind::Event,
        )))
    });
    Some((key, metadata))
}

impl log::Log for Collector {
    fn enabled(&self, metadata: &log::Metadata<'_>) -> bool {
        let (known, _) = metadata_of(metadata.target(), metadata.level());
        dispatch::get_default(|current| !current.is(&FALLBACK) && current.enabled(known))
    }

    fn log(&self, record: &log::Record<'_>) {
        crossing(|| {
            let (metadata, overflowed) = metadata_of(record.target(), record.level());
            dispatch::get_default(|current| {
                if current.is(&FALLBACK) || !current.enabled(metadata) {
                    return;
                }
                let message = display(record.args());
                let target = record.target();
                let target_field: Option<&dyn Value> =
                    if overflowed { Some(&target) } else { None };
                let values: [Option<&dyn Value>; 2] = [Some(&message), target_field];
                Event::dispatch(metadata, &ValueSet::new(*metadata.fields(), &values));
            })
        })
    }

    fn flush(&self) {}
}
