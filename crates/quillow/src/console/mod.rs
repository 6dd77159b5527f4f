//! A subscriber that prints one line per event.
//!
//! Each line shows the time (UTC), the level, the target, the spans entered on the thread
//! with their fields, the message and the event's other fields:
//!
//! ```text
//! 2026-12-22T13:06:36.123456Z  INFO app::jobs: outer{x=1}:inner{name="a"}: started key=7
//! ```
//!
//! Colours are used only when writing to standard error and it is a terminal. The filter is
//! read from the `QUILLOW_LOG` environment variable (see [`Filter::parse`]).
//!
//! ```no_run
//! quillow::console::init();
//! quillow::event!(quillow::Level::INFO, "ready");
//! ```

mod filter;
mod format;
mod terminal;
mod time;

pub use filter::{Filter, FilterError, ENV_VAR};

use crate::field::ValueSet;
use crate::span::{Attributes, Id, Parent, Record};
use crate::stack::ThreadStacks;
use crate::{Event, Interest, LevelFilter, Metadata, SetGlobalDefaultError, Subscriber};
use format::{FieldWriter, Style};
use std::collections::HashMap;
use std::fmt::Write as _;
use std::io::{self, Write};
use std::sync::atomic::{AtomicU64, Ordering};
use std::sync::{Mutex, MutexGuard};
use std::time::SystemTime;

/// Installs a console subscriber configured from the environment as the global default.
///
/// # Panics
///
/// When a global default was set before; use [`try_init`] to handle that.
pub fn init() {
    try_init().expect("quillow::console::init: a global default subscriber was already set")
}

/// Installs a console subscriber configured from the environment as the global default,
/// unless one was set before.
pub fn try_init() -> Result<(), SetGlobalDefaultError> {
    crate::set_global_default(Console::from_env())
}

/// The console subscriber: see the [module](self) documentation.
pub struct Console {
    filter: Filter,
    style: Style,
    with_time: bool,
    writer: Mutex<Box<dyn Write + Send>>,
    spans: Mutex<HashMap<u64, SpanEntry>>,
    stacks: ThreadStacks,
    next_id: AtomicU64,
}

// What a line needs of a span: its metadata, its fields already formatted, and its parent
// for events that name their parent explicitly.
struct SpanEntry {
    metadata: &'static Metadata,
    fields: String,
    parent: Option<Id>,
    handles: usize,
}

/// Configures a [`Console`].
///
/// ```
/// use quillow::console::{Console, Filter};
/// use quillow::LevelFilter;
///
/// let console = Console::builder()
///     .with_filter(Filter::new(LevelFilter::DEBUG))
///     .with_writer(std::io::sink())
///     .without_time()
///     .build();
/// quillow::with_default(console, || quillow::event!(quillow::Level::DEBUG, "quiet"));
/// ```
pub struct Builder {
    filter: Option<Filter>,
    writer: Option<Box<dyn Write + Send>>,
    ansi: Option<bool>,
    with_time: bool,
}

impl Builder {
    /// The filter to use instead of the one of `QUILLOW_LOG`.
    pub fn with_filter(mut self, filter: Filter) -> Builder {
        self.filter = Some(filter);
        self
    }

    /// Where lines go instead of standard error. Colours are then off unless requested.
    pub fn with_writer(mut self, writer: impl Write + Send + 'static) -> Builder {
        self.writer = Some(Box::new(writer));
        self
    }

    /// Forces colours on or off.
    pub fn with_ansi(mut self, ansi: bool) -> Builder {
        self.ansi = Some(ansi);
        self
    }

    /// Leaves the time out of each line (useful for comparing output).
    pub fn without_time(mut self) -> Builder {
        self.with_time = false;
        self
    }

    /// Makes the subscriber.
    pub fn build(self) -> Console {
        let to_stderr = self.writer.is_none();
        let ansi = self.ansi.unwrap_or_else(|| to_stderr && colours_wanted());
        Console {
            filter: self.filter.unwrap_or_else(Filter::from_env),
            style: Style { ansi },
            with_time: self.with_time,
            writer: Mutex::new(self.writer.unwrap_or_else(|| Box::new(io::stderr()))),
            spans: Mutex::new(HashMap::new()),
            stacks: ThreadStacks::default(),
            next_id: AtomicU64::new(1),
        }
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
            filter: None,
            writer: None,
            ansi: None,
            with_time: true,
        }
    }

    /// Standard error, the filter of `QUILLOW_LOG`, colours when standard error is a
    /// terminal.
    pub fn from_env() -> Console {
        Console::builder().build()
    }

    fn lock_spans(&self) -> MutexGuard<'_, HashMap<u64, SpanEntry>> {
        self.spans
            .lock()
            .unwrap_or_else(|poisoned| poisoned.into_inner())
    }

    // Formats values outside every lock: a `Debug` impl may itself emit events.
    fn format_fields(&self, values: &ValueSet<'_>) -> String {
        let mut out = String::new();
        values.record(&mut FieldWriter::new(&mut out, self.style, false));
        out
    }

    // The spans to show for an event: those entered on this thread, or the chain of an
    // explicit parent, outermost first.
    fn span_prefix(&self, parent: &Parent) -> String {
        let spans = self.lock_spans();
        let chain: Vec<&SpanEntry> = match parent {
            Parent::Root => Vec::new(),
            Parent::Current => self
                .stacks
                .snapshot()
                .iter()
                .filter_map(|id| spans.get(&id.into_u64()))
                .collect(),
            Parent::Explicit(id) => {
                let mut chain = Vec::new();
                let mut next = spans.get(&id.into_u64());
                while let Some(entry) = next {
                    chain.push(entry);
                    // A bounded walk: ids are never reused, so a cycle is impossible, but a
                    // chain longer than the span table would be a bug and must not hang.
                    if chain.len() > spans.len() {
                        break;
                    }
                    next = entry
                        .parent
                        .as_ref()
                        .and_then(|parent| spans.get(&parent.into_u64()));
                }
                chain.reverse();
                chain
            }
        };
        let mut out = String::new();
        for (i, entry) in chain.iter().enumerate() {
            if i > 0 {
                out.push(':');
            }
            self.style.paint(&mut out, "1", entry.metadata.name());
            if !entry.fields.is_empty() {
                out.push('{');
                out.push_str(&entry.fields);
                out.push('}');
            }
        }
        out
    }

    fn line(&self, event: &Event<'_>) -> String {
        let metadata = event.metadata();
        let mut fields = String::new();
        let mut writer = FieldWriter::new(&mut fields, self.style, true);
        event.record(&mut writer);
        let message = writer.message.take();

        let mut line = String::new();
        if self.with_time {
            let mut time = String::new();
            time::write_utc(&mut time, SystemTime::now());
            self.style.paint(&mut line, "2", time);
            line.push(' ');
        }
        let level = *metadata.level();
        self.style.paint(
            &mut line,
            Style::level_code(level),
            format_args!("{:>5}", level),
        );
        line.push(' ');
        self.style
            .paint(&mut line, "2", format_args!("{}:", metadata.target()));
        let spans = self.span_prefix(event.parent());
        if !spans.is_empty() {
            let _ = write!(line, " {}:", spans);
        }
        for part in message
            .iter()
            .chain(Some(&fields).filter(|f| !f.is_empty()))
        {
            line.push(' ');
            line.push_str(part);
        }
        line.push('\n');
        line
    }
}

impl Subscriber for Console {
    fn register_callsite(&self, metadata: &'static Metadata) -> Interest {
        if self.filter.enabled(metadata) {
            Interest::always()
        } else {
            Interest::never()
        }
    }

    fn enabled(&self, metadata: &Metadata) -> bool {
        self.filter.enabled(metadata)
    }

    fn max_level_hint(&self) -> Option<LevelFilter> {
        Some(self.filter.max_level())
    }

    fn new_span(&self, attributes: &Attributes<'_>) -> Id {
        let fields = self.format_fields(attributes.values());
        let parent = match attributes.parent() {
            Parent::Current => self.stacks.current(),
            Parent::Root => None,
            Parent::Explicit(id) => Some(id.clone()),
        };
        let id = self.next_id.fetch_add(1, Ordering::Relaxed);
        let entry = SpanEntry {
            metadata: attributes.metadata(),
            fields,
            parent,
            handles: 1,
        };
        self.lock_spans().insert(id, entry);
        Id::from_u64(id)
    }

    fn record(&self, span: &Id, values: &Record<'_>) {
        let more = self.format_fields(values.values());
        if more.is_empty() {
            return;
        }
        if let Some(entry) = self.lock_spans().get_mut(&span.into_u64()) {
            if !entry.fields.is_empty() {
                entry.fields.push(' ');
            }
            entry.fields.push_str(&more);
        }
    }

    fn record_follows_from(&self, _: &Id, _: &Id) {}

    fn event(&self, event: &Event<'_>) {
        let line = self.line(event);
        let mut writer = self
            .writer
            .lock()
            .unwrap_or_else(|poisoned| poisoned.into_inner());
        // A console that cannot be written to has nowhere to report that; dropping the line
        // keeps the program running.
        let _ = writer
            .write_all(line.as_bytes())
            .and_then(|()| writer.flush());
    }

    fn enter(&self, span: &Id) {
        self.stacks.push(span);
    }

    fn exit(&self, span: &Id) {
        self.stacks.pop(span);
    }

    fn clone_span(&self, id: &Id) -> Id {
        if let Some(entry) = self.lock_spans().get_mut(&id.into_u64()) {
            entry.handles += 1;
        }
        id.clone()
    }

    fn try_close(&self, id: Id) -> bool {
        let mut spans = self.lock_spans();
        let key = id.into_u64();
        let closed = match spans.get_mut(&key) {
            Some(entry) => {
                entry.handles -= 1;
                entry.handles == 0
            }
            None => false,
        };
        if closed {
            spans.remove(&key);
        }
        closed
    }

    fn current_span(&self) -> Option<(Id, &'static Metadata)> {
        let id = self.stacks.current()?;
        let metadata = self.lock_spans().get(&id.into_u64())?.metadata;
        Some((id, metadata))
    }
}
