//! The default dispatch while no subscriber is installed, with the Cargo feature `log`:
//! quillow's events go to the `log` facade, so a library instrumented with quillow still
//! reaches a program that only set up a `log` logger. The collector of `log` records, the
//! other way, is `log_bridge`.

use crate::core::callsite::Interest;
use crate::core::dispatch::{self, Dispatch};
use crate::core::event::Event;
use crate::core::field_text::FieldWriter;
use crate::core::level::{Level, LevelFilter};
use crate::core::metadata::Metadata;
use crate::core::span::{Attributes, Id, Record};
use crate::core::subscriber::Subscriber;
use std::cell::Cell;
use std::fmt::Write as _;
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
pub(crate) fn crossing(f: impl FnOnce()) {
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
            let mut writer = FieldWriter::plain(&mut fields);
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
