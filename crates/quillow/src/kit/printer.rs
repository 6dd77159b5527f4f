//! What the printing outputs (the console and JSON lines) share: the filter, the span
//! lifecycle lines wanted, and where lines go.

use crate::core::callsite::Interest;
use crate::core::metadata::Metadata;
use crate::kit::filter::Filter;
use crate::kit::lifecycle::SpanEvents;
use crate::kit::writer::Writer;

pub(crate) struct Printer {
    pub(crate) filter: Filter,
    span_events: SpanEvents,
    writer: Writer,
}

/// What the console and JSON builders configure alike; unset options come from the environment
/// when the printer is made.
pub(crate) struct PrinterOptions {
    pub(crate) filter: Option<Filter>,
    pub(crate) writer: Option<Writer>,
    pub(crate) with_time: bool,
    pub(crate) span_events: Option<SpanEvents>,
}

impl Default for PrinterOptions {
    fn default() -> PrinterOptions {
        PrinterOptions {
            filter: None,
            writer: None,
            with_time: true,
            span_events: None,
        }
    }
}

impl PrinterOptions {
    /// The printer, writing to `default_writer` unless a writer was given; the filter of
    /// `QUILLOW_LOG` (or `RUST_LOG`) and the lines of `QUILLOW_SPAN_EVENTS` unless given.
    pub(crate) fn printer(self, default_writer: impl FnOnce() -> Writer) -> Printer {
        Printer::new(
            self.filter.unwrap_or_else(Filter::from_env),
            self.span_events.unwrap_or_else(SpanEvents::from_env),
            self.writer.unwrap_or_else(default_writer),
        )
    }
}

impl Printer {
    pub(crate) fn new(filter: Filter, span_events: SpanEvents, writer: Writer) -> Printer {
        Printer {
            filter,
            span_events,
            writer,
        }
    }

    pub(crate) fn interest(&self, metadata: &'static Metadata) -> Interest {
        if self.filter.enabled(metadata) {
            Interest::always()
        } else {
            Interest::never()
        }
    }

    /// True when the lifecycle lines of `events` are wanted.
    pub(crate) fn wants(&self, events: SpanEvents) -> bool {
        self.span_events.contains(events)
    }

    pub(crate) fn write(&self, line: &str) {
        self.writer.write_line(line);
    }
}

/// The `Output` methods that a printing output with a `printer` field hands to it: the filter,
/// and the timing and the close of spans when close lines are wanted.
macro_rules! filter_by_printer {
    () => {
        fn register_callsite(&self, metadata: &'static Metadata) -> Interest {
            self.printer.interest(metadata)
        }

        fn enabled(&self, metadata: &Metadata) -> bool {
            self.printer.filter.enabled(metadata)
        }

        fn max_level_hint(&self) -> Option<LevelFilter> {
            Some(self.printer.filter.max_level())
        }

        fn times_spans(&self) -> bool {
            self.printer.wants(SpanEvents::CLOSE)
        }

        fn hears_close(&self) -> bool {
            self.printer.wants(SpanEvents::CLOSE)
        }
    };
}

pub(crate) use filter_by_printer;
