//! A subscriber that records everything, for tests, with assertions that explain failures.
//!
//! ```
//! use quillow::{event, span, testing::Recorder, Level};
//!
//! let recorder = Recorder::new();
//! quillow::with_default(recorder.clone(), || {
//!     let outer = span!(Level::INFO, "outer", x = 1);
//!     let _outer = outer.enter();
//!     let inner = span!(Level::DEBUG, "inner", name = "a");
//!     let _inner = inner.enter();
//!     event!(Level::INFO, done = true, "finished");
//! });
//! recorder.span("inner").assert_parent(Some("outer")).assert_field("name", "a");
//! recorder.event(0).assert_stack(&["outer", "inner"]).assert_field("done", true);
//! recorder.assert_actions(&[
//!     "new outer", "enter outer", "new inner", "enter inner", "event finished",
//!     "exit inner", "close inner", "exit outer", "close outer",
//! ]);
//! ```

use crate::field::{Field, Visit};
use crate::span::{Attributes, Id, Parent, Record};
use crate::stack::ThreadStacks;
use crate::{Event, Level, LevelFilter, Metadata, Subscriber};
use std::fmt;
use std::sync::{Arc, Mutex, MutexGuard};

/// A recorded field value.
///
/// Integers compare equal across their widths and signedness (`U64(1) == I64(1)`); strings
/// and formatted values compare by text, so `%x` and `?x` fields are checked against the
/// text they printed.
///
/// ```
/// use quillow::testing::FieldValue;
/// assert_eq!(FieldValue::U64(3), FieldValue::from(3));
/// assert_eq!(FieldValue::Debug("[1]".into()), FieldValue::from("[1]"));
/// assert_ne!(FieldValue::from("3"), FieldValue::from(3));
/// assert_eq!(FieldValue::from("a").to_string(), "\"a\"");
/// ```
#[derive(Clone, Debug)]
pub enum FieldValue {
    /// A boolean.
    Bool(bool),
    /// A signed integer.
    I64(i64),
    /// An unsigned integer.
    U64(u64),
    /// A signed 128-bit integer.
    I128(i128),
    /// An unsigned 128-bit integer.
    U128(u128),
    /// A floating-point number.
    F64(f64),
    /// A string.
    Str(String),
    /// A value recorded through `Debug` or `Display`, as text.
    Debug(String),
}

impl FieldValue {
    fn as_integer(&self) -> Option<i128> {
        match *self {
            FieldValue::I64(v) => Some(v as i128),
            FieldValue::U64(v) => Some(v as i128),
            FieldValue::I128(v) => Some(v),
            FieldValue::U128(v) if v <= i128::MAX as u128 => Some(v as i128),
            _ => None,
        }
    }

    fn as_text(&self) -> Option<&str> {
        match self {
            FieldValue::Str(text) | FieldValue::Debug(text) => Some(text),
            _ => None,
        }
    }
}

impl PartialEq for FieldValue {
    fn eq(&self, other: &FieldValue) -> bool {
        match (self, other) {
            (FieldValue::Bool(a), FieldValue::Bool(b)) => a == b,
            (FieldValue::F64(a), FieldValue::F64(b)) => a == b,
            (FieldValue::U128(a), FieldValue::U128(b)) => a == b,
            _ => match (self.as_integer(), other.as_integer()) {
                (Some(a), Some(b)) => a == b,
                _ => matches!((self.as_text(), other.as_text()), (Some(a), Some(b)) if a == b),
            },
        }
    }
}

impl fmt::Display for FieldValue {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        match self {
            FieldValue::Bool(v) => write!(f, "{}", v),
            FieldValue::I64(v) => write!(f, "{}", v),
            FieldValue::U64(v) => write!(f, "{}", v),
            FieldValue::I128(v) => write!(f, "{}", v),
            FieldValue::U128(v) => write!(f, "{}", v),
            FieldValue::F64(v) => write!(f, "{:?}", v),
            FieldValue::Str(v) => write!(f, "{:?}", v),
            FieldValue::Debug(v) => f.write_str(v),
        }
    }
}

macro_rules! field_value_from {
    ($variant:ident, $as:ty, $($t:ty),+) => {
        $(
            impl From<$t> for FieldValue {
                fn from(value: $t) -> FieldValue {
                    FieldValue::$variant(value as $as)
                }
            }
        )+
    };
}

field_value_from!(I64, i64, i8, i16, i32, i64, isize);
field_value_from!(U64, u64, u8, u16, u32, u64, usize);
field_value_from!(I128, i128, i128);
field_value_from!(U128, u128, u128);
field_value_from!(F64, f64, f32, f64);

impl From<bool> for FieldValue {
    fn from(value: bool) -> FieldValue {
        FieldValue::Bool(value)
    }
}

impl From<&str> for FieldValue {
    fn from(value: &str) -> FieldValue {
        FieldValue::Str(value.to_owned())
    }
}

impl From<String> for FieldValue {
    fn from(value: String) -> FieldValue {
        FieldValue::Str(value)
    }
}

/// The fields of a span or event, in the order they were recorded.
pub type Fields = Vec<(String, FieldValue)>;

// Collects values as owned records, before any lock is taken, so that a `Debug` impl that
// itself emits events cannot deadlock the recorder.
struct Collect<'a>(&'a mut Fields);

impl Visit for Collect<'_> {
    fn record_i64(&mut self, field: &Field, value: i64) {
        self.0
            .push((field.name().to_owned(), FieldValue::I64(value)))
    }
    fn record_u64(&mut self, field: &Field, value: u64) {
        self.0
            .push((field.name().to_owned(), FieldValue::U64(value)))
    }
    fn record_i128(&mut self, field: &Field, value: i128) {
        self.0
            .push((field.name().to_owned(), FieldValue::I128(value)))
    }
    fn record_u128(&mut self, field: &Field, value: u128) {
        self.0
            .push((field.name().to_owned(), FieldValue::U128(value)))
    }
    fn record_f64(&mut self, field: &Field, value: f64) {
        self.0
            .push((field.name().to_owned(), FieldValue::F64(value)))
    }
    fn record_bool(&mut self, field: &Field, value: bool) {
        self.0
            .push((field.name().to_owned(), FieldValue::Bool(value)))
    }
    fn record_str(&mut self, field: &Field, value: &str) {
        self.0
            .push((field.name().to_owned(), FieldValue::Str(value.to_owned())))
    }
    fn record_debug(&mut self, field: &Field, value: &dyn fmt::Debug) {
        self.0.push((
            field.name().to_owned(),
            FieldValue::Debug(format!("{:?}", value)),
        ))
    }
}

fn collect(record: impl FnOnce(&mut dyn Visit)) -> Fields {
    let mut fields = Fields::new();
    record(&mut Collect(&mut fields));
    fields
}

fn find<'a>(fields: &'a Fields, name: &str) -> Option<&'a FieldValue> {
    // A field recorded again later wins.
    fields
        .iter()
        .rev()
        .find(|(field, _)| field == name)
        .map(|(_, value)| value)
}

fn show(fields: &Fields) -> String {
    let parts: Vec<String> = fields
        .iter()
        .map(|(name, value)| format!("{}={}", name, value))
        .collect();
    format!("{{{}}}", parts.join(", "))
}

/// One recorded span.
#[derive(Clone, Debug)]
pub struct SpanRecord {
    id: u64,
    metadata: &'static Metadata,
    /// The fields given at creation and recorded later, in that order.
    pub fields: Fields,
    /// The parent span's name, if the span has a parent.
    pub parent: Option<String>,
    /// The names of the spans this one follows from.
    pub follows_from: Vec<String>,
    /// How often the span was entered.
    pub enters: usize,
    /// How often the span was exited.
    pub exits: usize,
    /// True once the last handle of the span was dropped.
    pub closed: bool,
    handles: usize,
}

impl SpanRecord {
    /// The span's name.
    pub fn name(&self) -> &'static str {
        self.metadata.name()
    }

    /// The span's target.
    pub fn target(&self) -> &'static str {
        self.metadata.target()
    }

    /// The span's level.
    pub fn level(&self) -> Level {
        *self.metadata.level()
    }

    /// The span's id, as the recorder assigned it.
    pub fn id(&self) -> Id {
        Id::from_u64(self.id)
    }

    /// The value of field `name`, if it was recorded.
    pub fn field(&self, name: &str) -> Option<&FieldValue> {
        find(&self.fields, name)
    }

    /// Panics unless field `name` was recorded with `expected`.
    pub fn assert_field(&self, name: &str, expected: impl Into<FieldValue>) -> &SpanRecord {
        check_field("span", self.name(), &self.fields, name, expected.into());
        self
    }

    /// Panics if field `name` was recorded.
    pub fn assert_no_field(&self, name: &str) -> &SpanRecord {
        check_no_field("span", self.name(), &self.fields, name);
        self
    }

    /// Panics unless the span's parent has the given name (`None`: the span is a root).
    pub fn assert_parent(&self, expected: Option<&str>) -> &SpanRecord {
        assert!(
            self.parent.as_deref() == expected,
            "span `{}`: parent is {:?}, expected {:?}",
            self.name(),
            self.parent,
            expected
        );
        self
    }

    /// Panics unless the span has this level.
    pub fn assert_level(&self, expected: Level) -> &SpanRecord {
        assert!(
            self.level() == expected,
            "span `{}`: level is {}, expected {}",
            self.name(),
            self.level(),
            expected
        );
        self
    }

    /// Panics unless the span has this target.
    pub fn assert_target(&self, expected: &str) -> &SpanRecord {
        assert!(
            self.target() == expected,
            "span `{}`: target is {:?}, expected {:?}",
            self.name(),
            self.target(),
            expected
        );
        self
    }

    /// Panics unless the span was entered, and exited, exactly `times` times.
    pub fn assert_entered(&self, times: usize) -> &SpanRecord {
        assert!(
            self.enters == times && self.exits == times,
            "span `{}`: entered {} and exited {} times, expected {} each",
            self.name(),
            self.enters,
            self.exits,
            times
        );
        self
    }

    /// Panics unless the span follows from exactly these spans, in this order.
    pub fn assert_follows_from(&self, expected: &[&str]) -> &SpanRecord {
        assert!(
            self.follows_from == expected,
            "span `{}`: follows from {:?}, expected {:?}",
            self.name(),
            self.follows_from,
            expected
        );
        self
    }

    /// Panics unless every handle of the span was dropped.
    pub fn assert_closed(&self) -> &SpanRecord {
        assert!(
            self.closed,
            "span `{}`: still open ({} handles)",
            self.name(),
            self.handles
        );
        self
    }
}

/// One recorded event.
#[derive(Clone, Debug)]
pub struct EventRecord {
    metadata: &'static Metadata,
    /// The event's fields, the message included.
    pub fields: Fields,
    /// The names of the spans entered on the emitting thread, outermost first.
    pub stack: Vec<String>,
    /// The parent span's name: the explicit parent, else the innermost entered span.
    pub parent: Option<String>,
}

impl EventRecord {
    /// The event's level.
    pub fn level(&self) -> Level {
        *self.metadata.level()
    }

    /// The event's target.
    pub fn target(&self) -> &'static str {
        self.metadata.target()
    }

    /// The formatted message, if the event had one.
    pub fn message(&self) -> Option<String> {
        self.field("message").map(|value| match value {
            FieldValue::Str(text) | FieldValue::Debug(text) => text.clone(),
            other => other.to_string(),
        })
    }

    /// The value of field `name`, if it was recorded.
    pub fn field(&self, name: &str) -> Option<&FieldValue> {
        find(&self.fields, name)
    }

    fn label(&self) -> String {
        match self.message() {
            Some(message) => message,
            None => self.metadata.name().to_owned(),
        }
    }

    /// Panics unless field `name` was recorded with `expected`.
    pub fn assert_field(&self, name: &str, expected: impl Into<FieldValue>) -> &EventRecord {
        check_field("event", &self.label(), &self.fields, name, expected.into());
        self
    }

    /// Panics if field `name` was recorded.
    pub fn assert_no_field(&self, name: &str) -> &EventRecord {
        check_no_field("event", &self.label(), &self.fields, name);
        self
    }

    /// Panics unless the event's message is `expected`.
    pub fn assert_message(&self, expected: &str) -> &EventRecord {
        let message = self.message();
        assert!(
            message.as_deref() == Some(expected),
            "event at {}: message is {:?}, expected {:?}",
            self.metadata.name(),
            message,
            expected
        );
        self
    }

    /// Panics unless the event has this level.
    pub fn assert_level(&self, expected: Level) -> &EventRecord {
        assert!(
            self.level() == expected,
            "event `{}`: level is {}, expected {}",
            self.label(),
            self.level(),
            expected
        );
        self
    }

    /// Panics unless the event has this target.
    pub fn assert_target(&self, expected: &str) -> &EventRecord {
        assert!(
            self.target() == expected,
            "event `{}`: target is {:?}, expected {:?}",
            self.label(),
            self.target(),
            expected
        );
        self
    }

    /// Panics unless exactly these spans were entered when the event was emitted, outermost
    /// first.
    pub fn assert_stack(&self, expected: &[&str]) -> &EventRecord {
        assert!(
            self.stack == expected,
            "event `{}`: entered spans are {:?}, expected {:?}",
            self.label(),
            self.stack,
            expected
        );
        self
    }

    /// Panics unless the event's parent has the given name (`None`: no parent).
    pub fn assert_parent(&self, expected: Option<&str>) -> &EventRecord {
        assert!(
            self.parent.as_deref() == expected,
            "event `{}`: parent is {:?}, expected {:?}",
            self.label(),
            self.parent,
            expected
        );
        self
    }
}

fn check_field(kind: &str, label: &str, fields: &Fields, name: &str, expected: FieldValue) {
    match find(fields, name) {
        Some(value) => assert!(
            *value == expected,
            "{} `{}`: field `{}` is {}, expected {}; fields: {}",
            kind,
            label,
            name,
            value,
            expected,
            show(fields)
        ),
        None => panic!(
            "{} `{}`: no field `{}`; fields: {}",
            kind,
            label,
            name,
            show(fields)
        ),
    }
}

fn check_no_field(kind: &str, label: &str, fields: &Fields, name: &str) {
    if let Some(value) = find(fields, name) {
        panic!(
            "{} `{}`: field `{}` is {}, expected no such field",
            kind, label, name, value
        );
    }
}

#[derive(Default)]
struct State {
    spans: Vec<SpanRecord>,
    events: Vec<EventRecord>,
    actions: Vec<String>,
}

impl State {
    fn span(&self, id: &Id) -> Option<&SpanRecord> {
        self.spans.get((id.into_u64() as usize).wrapping_sub(1))
    }

    fn span_mut(&mut self, id: &Id) -> Option<&mut SpanRecord> {
        self.spans.get_mut((id.into_u64() as usize).wrapping_sub(1))
    }

    fn name_of(&self, id: &Id) -> Option<String> {
        self.span(id).map(|span| span.name().to_owned())
    }
}

struct Shared {
    max_level: LevelFilter,
    state: Mutex<State>,
    stacks: ThreadStacks,
}

/// The recording subscriber. Clones share one record, so a test keeps a clone and installs
/// the other with [`with_default`](crate::with_default).
#[derive(Clone)]
pub struct Recorder {
    shared: Arc<Shared>,
}

impl Default for Recorder {
    fn default() -> Recorder {
        Recorder::new()
    }
}

impl fmt::Debug for Recorder {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        let state = self.lock();
        f.debug_struct("Recorder")
            .field("spans", &state.spans)
            .field("events", &state.events)
            .finish()
    }
}

impl Recorder {
    /// A recorder that wants every level.
    pub fn new() -> Recorder {
        Recorder::with_max_level(LevelFilter::TRACE)
    }

    /// A recorder that wants the levels passing `max_level` only.
    ///
    /// ```
    /// use quillow::{testing::Recorder, Level, LevelFilter};
    /// let recorder = Recorder::with_max_level(LevelFilter::INFO);
    /// quillow::with_default(recorder.clone(), || {
    ///     quillow::event!(Level::DEBUG, "hidden");
    ///     quillow::event!(Level::INFO, "shown");
    /// });
    /// assert_eq!(recorder.events().len(), 1);
    /// ```
    pub fn with_max_level(max_level: LevelFilter) -> Recorder {
        Recorder {
            shared: Arc::new(Shared {
                max_level,
                state: Mutex::new(State::default()),
                stacks: ThreadStacks::default(),
            }),
        }
    }

    fn lock(&self) -> MutexGuard<'_, State> {
        // An assertion that failed inside a span must not hide the record from later ones.
        self.shared
            .state
            .lock()
            .unwrap_or_else(|poisoned| poisoned.into_inner())
    }

    /// Every recorded span, in creation order.
    pub fn spans(&self) -> Vec<SpanRecord> {
        self.lock().spans.clone()
    }

    /// Every recorded event, in order.
    pub fn events(&self) -> Vec<EventRecord> {
        self.lock().events.clone()
    }

    /// The first span called `name`.
    ///
    /// # Panics
    ///
    /// When there is none; the message lists the spans that were recorded.
    pub fn span(&self, name: &str) -> SpanRecord {
        let state = self.lock();
        match state.spans.iter().find(|span| span.name() == name) {
            Some(span) => span.clone(),
            None => {
                let names: Vec<&str> = state.spans.iter().map(|span| span.name()).collect();
                panic!("no span `{}` was recorded; spans: {:?}", name, names)
            }
        }
    }

    /// Every span called `name`, in creation order (a function called twice makes two).
    pub fn spans_named(&self, name: &str) -> Vec<SpanRecord> {
        self.lock()
            .spans
            .iter()
            .filter(|span| span.name() == name)
            .cloned()
            .collect()
    }

    /// The event at `index`, counting from 0 in emission order.
    ///
    /// # Panics
    ///
    /// When fewer events were recorded.
    pub fn event(&self, index: usize) -> EventRecord {
        let state = self.lock();
        match state.events.get(index) {
            Some(event) => event.clone(),
            None => panic!(
                "no event #{}: {} events were recorded",
                index,
                state.events.len()
            ),
        }
    }

    /// What happened, in order, one line per action: `new NAME`, `enter NAME`, `exit NAME`,
    /// `close NAME`, `record NAME`, `follows NAME CAUSE` and `event MESSAGE` (the event's
    /// message, else its callsite name).
    pub fn actions(&self) -> Vec<String> {
        self.lock().actions.clone()
    }

    /// Panics unless [`actions`](Recorder::actions) are exactly `expected`.
    pub fn assert_actions(&self, expected: &[&str]) {
        let actions = self.actions();
        assert!(
            actions == expected,
            "actions were\n  {:?}\nexpected\n  {:?}",
            actions,
            expected
        );
    }
}

impl Subscriber for Recorder {
    fn enabled(&self, metadata: &Metadata) -> bool {
        *metadata.level() <= self.shared.max_level
    }

    fn max_level_hint(&self) -> Option<LevelFilter> {
        Some(self.shared.max_level)
    }

    fn new_span(&self, attributes: &Attributes<'_>) -> Id {
        let fields = collect(|visitor| attributes.record(visitor));
        let parent_id = match attributes.parent() {
            Parent::Current => self.shared.stacks.current(),
            Parent::Root => None,
            Parent::Explicit(id) => Some(id.clone()),
        };
        let mut state = self.lock();
        let parent = parent_id.and_then(|id| state.name_of(&id));
        let id = state.spans.len() as u64 + 1;
        let metadata = attributes.metadata();
        state.spans.push(SpanRecord {
            id,
            metadata,
            fields,
            parent,
            follows_from: Vec::new(),
            enters: 0,
            exits: 0,
            closed: false,
            handles: 1,
        });
        state.actions.push(format!("new {}", metadata.name()));
        Id::from_u64(id)
    }

    fn record(&self, span: &Id, values: &Record<'_>) {
        let fields = collect(|visitor| values.record(visitor));
        let mut state = self.lock();
        if let Some(record) = state.span_mut(span) {
            record.fields.extend(fields);
            let action = format!("record {}", record.name());
            state.actions.push(action);
        }
    }

    fn record_follows_from(&self, span: &Id, follows: &Id) {
        let mut state = self.lock();
        let cause = state
            .name_of(follows)
            .unwrap_or_else(|| format!("#{}", follows.into_u64()));
        if let Some(record) = state.span_mut(span) {
            record.follows_from.push(cause.clone());
            let action = format!("follows {} {}", record.name(), cause);
            state.actions.push(action);
        }
    }

    fn event(&self, event: &Event<'_>) {
        let fields = collect(|visitor| event.record(visitor));
        let entered = self.shared.stacks.snapshot();
        let mut state = self.lock();
        let stack: Vec<String> = entered.iter().filter_map(|id| state.name_of(id)).collect();
        let parent = match event.parent() {
            Parent::Current => stack.last().cloned(),
            Parent::Root => None,
            Parent::Explicit(id) => state.name_of(id),
        };
        let record = EventRecord {
            metadata: event.metadata(),
            fields,
            stack,
            parent,
        };
        state.actions.push(format!("event {}", record.label()));
        state.events.push(record);
    }

    fn enter(&self, span: &Id) {
        self.shared.stacks.push(span);
        let mut state = self.lock();
        if let Some(record) = state.span_mut(span) {
            record.enters += 1;
            let action = format!("enter {}", record.name());
            state.actions.push(action);
        }
    }

    fn exit(&self, span: &Id) {
        self.shared.stacks.pop(span);
        let mut state = self.lock();
        if let Some(record) = state.span_mut(span) {
            record.exits += 1;
            let action = format!("exit {}", record.name());
            state.actions.push(action);
        }
    }

    fn clone_span(&self, id: &Id) -> Id {
        if let Some(record) = self.lock().span_mut(id) {
            record.handles += 1;
        }
        id.clone()
    }

    fn try_close(&self, id: Id) -> bool {
        let mut state = self.lock();
        let record = match state.span_mut(&id) {
            Some(record) => record,
            None => return false,
        };
        record.handles = record.handles.saturating_sub(1);
        if record.handles > 0 || record.closed {
            return false;
        }
        record.closed = true;
        let action = format!("close {}", record.name());
        state.actions.push(action);
        true
    }

    fn current_span(&self) -> Option<(Id, &'static Metadata)> {
        let id = self.shared.stacks.current()?;
        let metadata = self.lock().span(&id)?.metadata;
        Some((id, metadata))
    }
}
