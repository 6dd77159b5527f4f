//! A subscriber that prints one line per event, and optionally per span created or closed.
//!
//! Each line shows the time (UTC), the level, the target, the spans entered on the thread
//! with their fields, the message and the event's other fields:
//!
//! ```text
//! 2026-12-22T13:06:36.123456Z  INFO app::jobs: outer{x=1}:inner{name="a"}: started key=7
//! 2026-12-22T13:06:36.125012Z  INFO app::jobs: outer{x=1}:inner{name="a"}: close time.busy=1.52ms time.idle=38.0µs
//! ```
//!
//! A `close` line, written when the last handle of a span is dropped, tells how long the span
//! was entered (`time.busy`) and how long it existed without being entered (`time.idle`): for
//! an instrumented `async fn`, the time its future spent waiting. Lifecycle lines are chosen
//! with [`Builder::with_span_events`] or the `QUILLOW_SPAN_EVENTS` environment variable
//! (`new`, `close`, `full`); they are off by default.
//!
//! Lines go to standard error, each in one write through the stream's own lock.
//! [`Builder::with_writer`] sends them elsewhere: to any `Write + Send` value (a file, a
//! buffer), to a [`per_line`](crate::writer::per_line) function, or through a
//! [`NonBlocking`](crate::writer::NonBlocking) queue to a thread of its own, so that the
//! instrumented threads never wait for slow output (a line that finds the queue full is dropped
//! and counted). [`Builder::with_test_writer`] prints them so that the test harness captures
//! them. See [`crate::writer`].
//!
//! ```
//! use quillow::console::Console;
//! use quillow::writer::NonBlocking;
//!
//! let (writer, _guard) = NonBlocking::new(std::io::stderr());
//! Console::builder().with_writer(writer.clone()).init();
//! quillow::info!("written by the writer thread");
//! // Dropping `_guard`, at the end of `main`, writes what is still queued.
//! ```
//!
//! One event is always one line, and nothing in a value drives the terminal: in messages, field
//! values and names, span names and targets, the control characters (C0 and C1, DEL), the
//! Unicode line and paragraph separators and the bidirectional embeddings, overrides and
//! isolates (U+202A to U+202E, U+2066 to U+2069) are written as Rust writes them in a string
//! literal: a newline as `\n`, a carriage return as `\r`, a tab as `\t`, ESC as `\u{1b}`. Other
//! text is printed as it is, unquoted, backslashes included; string fields are quoted, as `Debug`
//! quotes them. The console's own colours are the only escape sequences it writes.
//!
//! Colours are used only when writing to standard error and it is a terminal. The filter is
//! read from the `QUILLOW_LOG` environment variable, or `RUST_LOG` when that is unset (see
//! [`Filter::parse`]).
//!
//! ```no_run
//! quillow::console::init();
//! quillow::event!(quillow::Level::INFO, "ready");
//! ```

mod terminal;

pub use crate::kit::filter::{Filter, FilterError, ENV_VAR, FALLBACK_ENV_VAR};
pub use crate::kit::lifecycle::{ParseSpanEventsError, SpanEvents, SPAN_EVENTS_ENV_VAR};

use crate::core::callsite::Interest;
use crate::core::dispatch::SetGlobalDefaultError;
use crate::core::event::Event;
use crate::core::field::ValueSet;
use crate::core::field_text::{push_escaped, FieldWriter, Style};
use crate::core::level::LevelFilter;
use crate::core::metadata::Metadata;
use crate::core::span::{Attributes, Id, Parent, Record};
use crate::kit::compose::{Context, Output, SpanData, Timing};
use crate::kit::fanout::subscriber_over_own_store;
use crate::kit::lifecycle::write_duration;
use crate::kit::printer::{filter_by_printer, Printer, PrinterOptions};
use crate::kit::store::SpanStore;
use crate::kit::time;
use crate::kit::writer::{IntoWriter, TestWriter, Writer};
use std::fmt::Write as _;
use std::time::SystemTime;

/// Installs a console subscriber configured from the environment as the global default.
///
/// # Panics
///
/// When a global default was set before; use [`try_init`] to handle that.
pub fn init() {
    Console::builder().init()
}

/// Installs a console subscriber configured from the environment as the global default,
/// unless one was set before.
pub fn try_init() -> Result<(), SetGlobalDefaultError> {
    Console::builder().try_init()
}

/// The console subscriber: see the [module](self) documentation. It is also an
/// [`Output`] of a [composed](crate::compose) subscriber.
pub struct Console {
    style: Style,
    with_time: bool,
    printer: Printer,
    // The spans when installed alone; each span's data is the text of its fields.
    store: SpanStore,
}

/// Configures a [`Console`].
///
/// ```
/// use quillow::console::{Console, Filter, SpanEvents};
/// use quillow::LevelFilter;
///
/// let console = Console::builder()
///     .with_filter(Filter::new(LevelFilter::DEBUG))
///     .with_span_events(SpanEvents::CLOSE)
///     .with_writer(std::io::sink())
///     .without_time()
///     .build();
/// quillow::with_default(console, || quillow::event!(quillow::Level::DEBUG, "quiet"));
/// ```
pub struct Builder {
    options: PrinterOptions,
    ansi: Option<bool>,
}

impl Builder {
    /// The filter to use instead of the one of `QUILLOW_LOG` or `RUST_LOG`.
    pub fn with_filter(mut self, filter: Filter) -> Builder {
        self.options.filter = Some(filter);
        self
    }

    /// Where lines go instead of standard error: a `Write + Send` value, a
    /// [`per_line`](crate::writer::per_line) function, a
    /// [`NonBlocking`](crate::writer::NonBlocking) writer (see [`crate::writer`]). Colours are
    /// then off unless requested.
    pub fn with_writer(mut self, writer: impl IntoWriter) -> Builder {
        self.options.writer = Some(writer.into_writer());
        self
    }

    /// Prints lines so that the test harness captures them: they are shown only for a test
    /// that fails (see [`TestWriter`]).
    pub fn with_test_writer(self) -> Builder {
        self.with_writer(TestWriter)
    }

    /// Forces colours on or off.
    pub fn with_ansi(mut self, ansi: bool) -> Builder {
        self.ansi = Some(ansi);
        self
    }

    /// Leaves the time out of each line (useful for comparing output).
    pub fn without_time(mut self) -> Builder {
        self.options.with_time = false;
        self
    }

    /// The span lifecycle lines to write, instead of those of `QUILLOW_SPAN_EVENTS`.
    pub fn with_span_events(mut self, events: SpanEvents) -> Builder {
        self.options.span_events = Some(events);
        self
    }

    /// Makes the subscriber.
    pub fn build(self) -> Console {
        let to_stderr = self.options.writer.is_none();
        let ansi = self.ansi.unwrap_or_else(|| to_stderr && colours_wanted());
        let with_time = self.options.with_time;
        let printer = self.options.printer(Writer::stderr);
        Console {
            style: Style { ansi },
            with_time,
            store: SpanStore::new(printer.wants(SpanEvents::CLOSE)),
            printer,
        }
    }

    /// Makes the subscriber and installs it as the global default.
    ///
    /// # Panics
    ///
    /// When a global default was set before; use [`Builder::try_init`] to handle that.
    pub fn init(self) {
        self.try_init()
            .expect("quillow::console: a global default subscriber was already set")
    }

    /// Makes the subscriber and installs it as the global default, unless one was set
    /// before.
    pub fn try_init(self) -> Result<(), SetGlobalDefaultError> {
        crate::core::dispatch::set_global_default(self.build())
    }
}

// Terminals get colours unless the user opted out with NO_COLOR.
fn colours_wanted() -> bool {
    std::env::var_os("NO_COLOR").map_or(true, |value| value.is_empty())
        && terminal::stderr_is_terminal()
}

impl Console {
    /// Starts a configuration.
    pub fn builder() -> Builder {
        Builder {
            options: PrinterOptions::default(),
            ansi: None,
        }
    }

    /// Standard error, the filter of `QUILLOW_LOG` (or `RUST_LOG`), the lifecycle lines of
    /// `QUILLOW_SPAN_EVENTS`, colours when standard error is a terminal.
    pub fn from_env() -> Console {
        Console::builder().build()
    }

    // Formats values outside every lock: a `Debug` impl may itself emit events.
    fn format_fields(&self, values: &ValueSet<'_>) -> String {
        let mut out = String::new();
        values.record(&mut FieldWriter::new(&mut out, self.style, false));
        out
    }

    // `outer{x=1}:inner`, outermost first: the spans around a record with `parent`.
    fn span_prefix(&self, context: Context<'_>, parent: &Parent) -> String {
        let mut out = String::new();
        context.scope(parent, |span| {
            if !out.is_empty() {
                out.push(':');
            }
            self.style.paint_with(&mut out, "1", |out| {
                push_escaped(out, span.metadata().name())
            });
            let fields = span.data::<String>().map_or("", String::as_str);
            if !fields.is_empty() {
                out.push('{');
                out.push_str(fields);
                out.push('}');
            }
        });
        out
    }

    // One line: time, level, target, spans, then the message and fields.
    fn line(
        &self,
        metadata: &Metadata,
        spans: &str,
        message: Option<&str>,
        fields: &str,
    ) -> String {
        let mut line = String::new();
        if self.with_time {
            self.style.paint_with(&mut line, "2", |out| {
                time::write_utc(out, SystemTime::now())
            });
            line.push(' ');
        }
        let level = *metadata.level();
        self.style.paint(
            &mut line,
            Style::level_code(level),
            format_args!("{:>5}", level),
        );
        line.push(' ');
        self.style.paint_with(&mut line, "2", |out| {
            push_escaped(out, metadata.target());
            out.push(':');
        });
        if !spans.is_empty() {
            let _ = write!(line, " {}:", spans);
        }
        for part in message
            .into_iter()
            .chain(Some(fields).filter(|f| !f.is_empty()))
        {
            line.push(' ');
            line.push_str(part);
        }
        line.push('\n');
        line
    }

    fn event_line(&self, event: &Event<'_>, context: Context<'_>) -> String {
        let mut fields = String::new();
        let mut writer = FieldWriter::new(&mut fields, self.style, true);
        event.record(&mut writer);
        let message = writer.message.take();
        let spans = self.span_prefix(context, event.parent());
        self.line(event.metadata(), &spans, message.as_deref(), &fields)
    }

    // The `close` line of a span.
    fn close_line(
        &self,
        span: &Id,
        metadata: &Metadata,
        context: Context<'_>,
        timing: Timing,
    ) -> String {
        let mut fields = String::new();
        for (name, duration) in [("time.busy", timing.busy), ("time.idle", timing.idle)] {
            if !fields.is_empty() {
                fields.push(' ');
            }
            self.style.paint(&mut fields, "3", name);
            fields.push('=');
            write_duration(&mut fields, duration);
        }
        let spans = self.span_prefix(context, &Parent::Explicit(span.clone()));
        self.line(metadata, &spans, Some("close"), &fields)
    }
}

subscriber_over_own_store!(Console, store);

impl Output for Console {
    filter_by_printer!();

    fn span_data(&self, attributes: &Attributes<'_>) -> SpanData {
        SpanData::new(self.format_fields(attributes.values()))
    }

    fn new_span(&self, attributes: &Attributes<'_>, id: &Id, context: Context<'_>) {
        if self.printer.wants(SpanEvents::NEW) {
            let spans = self.span_prefix(context, &Parent::Explicit(id.clone()));
            let line = self.line(attributes.metadata(), &spans, Some("new"), "");
            self.printer.write(&line);
        }
    }

    fn record(&self, span: &Id, values: &Record<'_>, context: Context<'_>) {
        let more = self.format_fields(values.values());
        if more.is_empty() {
            return;
        }
        context.with_data(span, |fields: &mut String| {
            if !fields.is_empty() {
                fields.push(' ');
            }
            fields.push_str(&more);
        });
    }

    fn event(&self, event: &Event<'_>, context: Context<'_>) {
        self.printer.write(&self.event_line(event, context));
    }

    fn close(&self, span: &Id, context: Context<'_>) {
        if !self.printer.wants(SpanEvents::CLOSE) {
            return;
        }
        if let (Some(metadata), Some(timing)) = (context.metadata(span), context.timing(span)) {
            let line = self.close_line(span, metadata, context, timing);
            self.printer.write(&line);
        }
    }
}
