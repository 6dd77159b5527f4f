//! A subscriber that writes one JSON object per line, for programs whose output is read by
//! machines: one per event and, when asked for, one per span created or closed.
//!
//! ```text
//! {"timestamp":"2026-12-22T13:06:36.123456Z","level":"INFO","target":"app","name":"event src/main.rs:9","fields":{"message":"started","key":7},"spans":[{"name":"outer","fields":{"x":1}}]}
//! {"timestamp":"2026-12-22T13:06:36.125012Z","level":"INFO","target":"app","name":"outer","fields":{"message":"close","time.busy_ns":1520000,"time.idle_ns":38000},"spans":[{"name":"outer","fields":{"x":1}}]}
//! ```
//!
//! Every object has the same keys: `timestamp` (UTC), `level`, `target`, `name` (the callsite
//! name of an event, the span's name for a lifecycle line), `fields` (an event's fields with
//! its `message`; `message` is `new` or `close` on lifecycle lines, and a close line has
//! `time.busy_ns` and `time.idle_ns`), and `spans`, the spans the record sits in, outermost
//! first, each with its `name` and `fields` (a lifecycle line's own span is the last).
//! Integers, floats and booleans are JSON numbers and booleans; strings, and values recorded
//! with `Display` or `Debug`, are strings. A float that is not finite is the string `NaN`,
//! `inf` or `-inf`. Strings escape the control characters, DEL and the line and paragraph
//! separators U+2028 and U+2029, so that every reader sees one object per line.
//!
//! The filter and the lifecycle lines are configured as for the [`console`](crate::console).
//!
//! ```
//! use quillow::console::{Filter, SpanEvents};
//! use quillow::json::Json;
//!
//! let json = Json::builder()
//!     .with_filter(Filter::parse("info").unwrap())
//!     .with_span_events(SpanEvents::CLOSE)
//!     .with_writer(std::io::sink())
//!     .build();
//! quillow::with_default(json, || quillow::info!(answer = 42));
//! ```

use crate::core::callsite::Interest;
use crate::core::dispatch::SetGlobalDefaultError;
use crate::core::event::Event;
use crate::core::field::{Field, Visit};
use crate::core::level::LevelFilter;
use crate::core::metadata::Metadata;
use crate::core::span::{Attributes, Id, Parent, Record};
use crate::kit::compose::{Context, Output, SpanData, Timing};
use crate::kit::fanout::subscriber_over_own_store;
use crate::kit::filter::Filter;
use crate::kit::lifecycle::SpanEvents;
use crate::kit::printer::{filter_by_printer, Printer, PrinterOptions};
use crate::kit::store::SpanStore;
use crate::kit::time;
use crate::kit::writer::{IntoWriter, TestWriter, Writer};
use std::fmt::{self, Write as _};
use std::time::SystemTime;

/// The JSON-lines subscriber: see the [module](self) documentation. It is also an
/// [`Output`] of a [composed](crate::compose) subscriber.
pub struct Json {
    with_time: bool,
    printer: Printer,
    // The spans when installed alone; each span's data is its fields as JSON values, in
    // declaration order (a field recorded again replaces its value).
    store: SpanStore,
}

/// Configures a [`Json`] subscriber.
pub struct Builder {
    options: PrinterOptions,
}

impl Builder {
    /// The filter to use instead of the one of `QUILLOW_LOG` or `RUST_LOG`.
    pub fn with_filter(mut self, filter: Filter) -> Builder {
        self.options.filter = Some(filter);
        self
    }

    /// Where lines go instead of standard output: a `Write + Send` value, a
    /// [`per_line`](crate::writer::per_line) function, a
    /// [`NonBlocking`](crate::writer::NonBlocking) writer (see [`crate::writer`]).
    pub fn with_writer(mut self, writer: impl IntoWriter) -> Builder {
        self.options.writer = Some(writer.into_writer());
        self
    }

    /// Prints lines so that the test harness captures them: they are shown only for a test
    /// that fails (see [`TestWriter`]).
    pub fn with_test_writer(self) -> Builder {
        self.with_writer(TestWriter)
    }

    /// Leaves the `timestamp` key out (useful for comparing output).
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
    pub fn build(self) -> Json {
        let with_time = self.options.with_time;
        let printer = self.options.printer(Writer::stdout);
        Json {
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
            .expect("quillow::json: a global default subscriber was already set")
    }

    /// Makes the subscriber and installs it as the global default, unless one was set
    /// before.
    pub fn try_init(self) -> Result<(), SetGlobalDefaultError> {
        crate::core::dispatch::set_global_default(self.build())
    }
}

impl Json {
    /// Starts a configuration: standard output, the filter of `QUILLOW_LOG` (or `RUST_LOG`),
    /// the lifecycle lines of `QUILLOW_SPAN_EVENTS`, timestamps on.
    pub fn builder() -> Builder {
        Builder {
            options: PrinterOptions::default(),
        }
    }

    // One object; `fields` is the text of the members of its `fields` object, and its spans
    // those around a record with `parent`.
    fn line(
        &self,
        metadata: &Metadata,
        name: &str,
        fields: &str,
        context: Context<'_>,
        parent: &Parent,
    ) -> String {
        let mut line = String::from("{");
        if self.with_time {
            line.push_str("\"timestamp\":\"");
            time::write_utc(&mut line, SystemTime::now());
            line.push_str("\",");
        }
        line.push_str("\"level\":");
        write_string(&mut line, metadata.level().as_str());
        line.push_str(",\"target\":");
        write_string(&mut line, metadata.target());
        line.push_str(",\"name\":");
        write_string(&mut line, name);
        let _ = write!(line, ",\"fields\":{{{}}},\"spans\":[", fields);
        let mut first = true;
        context.scope(parent, |span| {
            if !first {
                line.push(',');
            }
            first = false;
            line.push_str("{\"name\":");
            write_string(&mut line, span.metadata().name());
            line.push_str(",\"fields\":{");
            if let Some(fields) = span.data::<Members>() {
                fields.write(&mut line);
            }
            line.push_str("}}");
        });
        line.push_str("]}\n");
        line
    }

    fn lifecycle_line(
        &self,
        span: &Id,
        metadata: &Metadata,
        context: Context<'_>,
        what: &str,
        timing: Option<Timing>,
    ) -> String {
        let mut fields = String::from("\"message\":");
        write_string(&mut fields, what);
        if let Some(timing) = timing {
            let _ = write!(
                fields,
                ",\"time.busy_ns\":{},\"time.idle_ns\":{}",
                timing.busy.as_nanos(),
                timing.idle.as_nanos()
            );
        }
        let parent = Parent::Explicit(span.clone());
        self.line(metadata, metadata.name(), &fields, context, &parent)
    }
}

subscriber_over_own_store!(Json, store);

impl Output for Json {
    filter_by_printer!();

    fn span_data(&self, attributes: &Attributes<'_>) -> SpanData {
        // Formatted outside every lock: a `Debug` impl may itself emit events.
        let mut fields = Members::default();
        attributes.record(&mut fields);
        SpanData::new(fields)
    }

    fn new_span(&self, attributes: &Attributes<'_>, id: &Id, context: Context<'_>) {
        if self.printer.wants(SpanEvents::NEW) {
            let line = self.lifecycle_line(id, attributes.metadata(), context, "new", None);
            self.printer.write(&line);
        }
    }

    fn record(&self, span: &Id, values: &Record<'_>, context: Context<'_>) {
        let mut more = Members::default();
        values.record(&mut more);
        context.with_data(span, |fields: &mut Members| fields.merge(more));
    }

    fn event(&self, event: &Event<'_>, context: Context<'_>) {
        let mut fields = Members::default();
        event.record(&mut fields);
        let mut text = String::new();
        fields.write(&mut text);
        let metadata = event.metadata();
        let line = self.line(metadata, metadata.name(), &text, context, event.parent());
        self.printer.write(&line);
    }

    fn close(&self, span: &Id, context: Context<'_>) {
        if !self.printer.wants(SpanEvents::CLOSE) {
            return;
        }
        if let (Some(metadata), Some(timing)) = (context.metadata(span), context.timing(span)) {
            let line = self.lifecycle_line(span, metadata, context, "close", Some(timing));
            self.printer.write(&line);
        }
    }
}

/// Field names with their values as JSON text.
#[derive(Default)]
struct Members(Vec<(&'static str, String)>);

impl Members {
    fn push(&mut self, field: &Field, value: String) {
        match self.0.iter_mut().find(|(name, _)| *name == field.name()) {
            Some((_, old)) => *old = value,
            None => self.0.push((field.name(), value)),
        }
    }

    fn merge(&mut self, more: Members) {
        for (name, value) in more.0 {
            match self.0.iter_mut().find(|(known, _)| *known == name) {
                Some((_, old)) => *old = value,
                None => self.0.push((name, value)),
            }
        }
    }

    fn write(&self, out: &mut String) {
        for (i, (name, value)) in self.0.iter().enumerate() {
            if i > 0 {
                out.push(',');
            }
            write_string(out, name);
            out.push(':');
            out.push_str(value);
        }
    }
}

fn string_value(text: impl fmt::Display) -> String {
    let mut out = String::new();
    write_string(&mut out, &text.to_string());
    out
}

impl Visit for Members {
    fn record_i64(&mut self, field: &Field, value: i64) {
        self.push(field, value.to_string())
    }
    fn record_u64(&mut self, field: &Field, value: u64) {
        self.push(field, value.to_string())
    }
    fn record_i128(&mut self, field: &Field, value: i128) {
        self.push(field, value.to_string())
    }
    fn record_u128(&mut self, field: &Field, value: u128) {
        self.push(field, value.to_string())
    }
    fn record_f64(&mut self, field: &Field, value: f64) {
        // Display never uses an exponent, so a finite value prints as a JSON number.
        let text = if value.is_finite() {
            value.to_string()
        } else {
            string_value(value)
        };
        self.push(field, text)
    }
    fn record_bool(&mut self, field: &Field, value: bool) {
        self.push(field, value.to_string())
    }
    fn record_str(&mut self, field: &Field, value: &str) {
        self.push(field, string_value(value))
    }
    fn record_error(&mut self, field: &Field, value: &(dyn std::error::Error + 'static)) {
        self.push(field, string_value(value))
    }
    fn record_debug(&mut self, field: &Field, value: &dyn fmt::Debug) {
        self.push(field, string_value(format_args!("{:?}", value)))
    }
}

/// Appends `text` as a JSON string. Besides what JSON requires (quotes, backslashes, the C0
/// controls), DEL and the Unicode line and paragraph separators are escaped: readers that split
/// lines on them, or JavaScript before 2019, would cut the object in two.
fn write_string(out: &mut String, text: &str) {
    out.push('"');
    for c in text.chars() {
        match c {
            '"' => out.push_str("\\\""),
            '\\' => out.push_str("\\\\"),
            '\n' => out.push_str("\\n"),
            '\r' => out.push_str("\\r"),
            '\t' => out.push_str("\\t"),
            c if (c as u32) < 0x20 || matches!(c, '\u{7f}' | '\u{2028}' | '\u{2029}') => {
                let _ = write!(out, "\\u{:04x}", c as u32);
            }
            c => out.push(c),
        }
    }
    out.push('"');
}
