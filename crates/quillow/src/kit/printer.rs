//! What the printing subscribers (the console and JSON lines) share: the filter, the span
//! lifecycle lines wanted, where lines go, and the open spans.

use crate::core::callsite::Interest;
use crate::core::metadata::Metadata;
use crate::core::span::{Id, Parent};
use crate::kit::filter::Filter;
use crate::kit::lifecycle::SpanEvents;
use crate::kit::store::{Entry, SpanStore, Timing};
use crate::kit::writer::Writer;

pub(crate) struct Printer<T> {
    pub(crate) filter: Filter,
    span_events: SpanEvents,
    writer: Writer,
    pub(crate) spans: SpanStore<T>,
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
    pub(crate) fn printer<T>(self, default_writer: impl FnOnce() -> Writer) -> Printer<T> {
        Printer::new(
            self.filter.unwrap_or_else(Filter::from_env),
            self.span_events.unwrap_or_else(SpanEvents::from_env),
            self.writer.unwrap_or_else(default_writer),
        )
    }
}

impl<T> Printer<T> {
    pub(crate) fn new(filter: Filter, span_events: SpanEvents, writer: Writer) -> Printer<T> {
        Printer {
            filter,
            span_events,
            writer,
            spans: SpanStore::new(),
        }
    }

    pub(crate) fn interest(&self, metadata: &'static Metadata) -> Interest {
        if self.filter.enabled(metadata) {
            Interest::always()
        } else {
            Interest::never()
        }
    }

    pub(crate) fn write(&self, line: &str) {
        self.writer.write_line(line);
    }

    /// Writes the `new` line of a span just created, when wanted; `line` gets the chain of
    /// spans from the root down to it.
    pub(crate) fn opened(&self, id: &Id, line: impl FnOnce(&[&Entry<T>]) -> String) {
        if self.span_events.contains(SpanEvents::NEW) {
            let line = self.spans.chain(&Parent::Explicit(id.clone()), line);
            self.write(&line);
        }
    }

    /// Drops a handle of the span; returns true when that closed it, after writing its `close`
    /// line when wanted (`line` gets the chain down to the span and its timing).
    pub(crate) fn close(&self, id: &Id, line: impl FnOnce(&[&Entry<T>], Timing) -> String) -> bool {
        let wanted = self.span_events.contains(SpanEvents::CLOSE);
        let closed = self.spans.close(id, |chain, timing| {
            if wanted {
                Some(line(chain, timing))
            } else {
                None
            }
        });
        match closed {
            Some(Some(line)) => {
                self.write(&line);
                true
            }
            Some(None) => true,
            None => false,
        }
    }
}

/// The `Subscriber` methods that a printing subscriber with a `printer` field hands to it.
macro_rules! delegate_to_printer {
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

        fn record_follows_from(&self, _: &Id, _: &Id) {}

        fn enter(&self, span: &Id) {
            self.printer.spans.enter(span);
        }

        fn exit(&self, span: &Id) {
            self.printer.spans.exit(span);
        }

        fn clone_span(&self, id: &Id) -> Id {
            self.printer.spans.clone_span(id)
        }

        fn current_span(&self) -> Option<(Id, &'static Metadata)> {
            self.printer.spans.current()
        }
    };
}

pub(crate) use delegate_to_printer;
