//! A subscriber that records everything, for tests, with assertions that explain failures.
//! A failed assertion panics at the test's line that called it, not inside this module.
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

mod record;
mod value;

pub use record::{EventRecord, SpanRecord};
pub use value::{FieldValue, Fields};

use crate::core::event::Event;
use crate::core::level::LevelFilter;
use crate::core::metadata::Metadata;
use crate::core::span::{Attributes, Id, Parent, Record};
use crate::kit::compose::{Context, Output};
use crate::kit::fanout::subscriber_over_own_store;
use crate::kit::store::SpanStore;
use std::collections::HashMap;
use std::fmt;
use std::sync::{Arc, Mutex, MutexGuard};
use value::collect;

#[derive(Default)]
struct State {
    spans: Vec<SpanRecord>,
    // Where each span's record is; ids are never reused, so closed spans stay known.
    by_id: HashMap<u64, usize>,
    events: Vec<EventRecord>,
    actions: Vec<String>,
}

impl State {
    fn span(&self, id: &Id) -> Option<&SpanRecord> {
        self.spans.get(*self.by_id.get(&id.into_u64())?)
    }

    fn span_mut(&mut self, id: &Id) -> Option<&mut SpanRecord> {
        self.spans.get_mut(*self.by_id.get(&id.into_u64())?)
    }

    fn name_of(&self, id: &Id) -> Option<String> {
        self.span(id).map(|span| span.name().to_owned())
    }
}

struct Shared {
    max_level: LevelFilter,
    state: Mutex<State>,
    // The spans when installed alone.
    store: SpanStore,
}

/// The recording subscriber. Clones share one record, so a test keeps a clone and installs
/// the other with [`with_default`](crate::with_default). It is also an [`Output`] of a
/// [composed](crate::compose) subscriber, where it records what its level wants, and sees
/// spans and stacks as the chain of the spans it records.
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
                store: SpanStore::new(false),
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
    #[track_caller]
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
    #[track_caller]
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
    #[track_caller]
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

subscriber_over_own_store!(Recorder, shared.store);

impl Output for Recorder {
    fn enabled(&self, metadata: &Metadata) -> bool {
        *metadata.level() <= self.shared.max_level
    }

    fn max_level_hint(&self) -> Option<LevelFilter> {
        Some(self.shared.max_level)
    }

    fn times_spans(&self) -> bool {
        false
    }

    fn new_span(&self, attributes: &Attributes<'_>, id: &Id, context: Context<'_>) {
        let fields = collect(|visitor| attributes.record(visitor));
        let parent_id = context.parent(id);
        let mut state = self.lock();
        let parent = parent_id.and_then(|id| state.name_of(&id));
        let metadata = attributes.metadata();
        let index = state.spans.len();
        state.spans.push(SpanRecord {
            id: id.into_u64(),
            metadata,
            fields,
            parent,
            follows_from: Vec::new(),
            enters: 0,
            exits: 0,
            closed: false,
            handles: 1,
        });
        state.by_id.insert(id.into_u64(), index);
        state.actions.push(format!("new {}", metadata.name()));
    }

    fn record(&self, span: &Id, values: &Record<'_>, _: Context<'_>) {
        let fields = collect(|visitor| values.record(visitor));
        let mut state = self.lock();
        if let Some(record) = state.span_mut(span) {
            record.fields.extend(fields);
            let action = format!("record {}", record.name());
            state.actions.push(action);
        }
    }

    fn record_follows_from(&self, span: &Id, follows: &Id, _: Context<'_>) {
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

    fn event(&self, event: &Event<'_>, context: Context<'_>) {
        let fields = collect(|visitor| event.record(visitor));
        let mut stack = Vec::new();
        context.scope(&Parent::Current, |span| {
            stack.push(span.metadata().name().to_owned())
        });
        let explicit = match event.parent() {
            Parent::Explicit(id) => context.nearest(id),
            _ => None,
        };
        let mut state = self.lock();
        let parent = match event.parent() {
            Parent::Current => stack.last().cloned(),
            Parent::Root => None,
            Parent::Explicit(_) => explicit.and_then(|id| state.name_of(&id)),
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

    fn enter(&self, span: &Id, _: Context<'_>) {
        let mut state = self.lock();
        if let Some(record) = state.span_mut(span) {
            record.enters += 1;
            let action = format!("enter {}", record.name());
            state.actions.push(action);
        }
    }

    fn exit(&self, span: &Id, _: Context<'_>) {
        let mut state = self.lock();
        if let Some(record) = state.span_mut(span) {
            record.exits += 1;
            let action = format!("exit {}", record.name());
            state.actions.push(action);
        }
    }

    fn clone_span(&self, span: &Id, _: Context<'_>) {
        if let Some(record) = self.lock().span_mut(span) {
            record.handles += 1;
        }
    }

    fn drop_handle(&self, span: &Id, _: Context<'_>) {
        if let Some(record) = self.lock().span_mut(span) {
            record.handles = record.handles.saturating_sub(1);
        }
    }

    fn close(&self, span: &Id, _: Context<'_>) {
        let mut state = self.lock();
        if let Some(record) = state.span_mut(span) {
            record.closed = true;
            let action = format!("close {}", record.name());
            state.actions.push(action);
        }
    }
}

#[cfg(test)]
mod tests {
    use super::*;
    use crate::core::level::Level;
    use std::panic::{catch_unwind, AssertUnwindSafe};

    fn panic_message(f: impl FnOnce()) -> String {
        let payload = catch_unwind(AssertUnwindSafe(f)).expect_err("the assertion should fail");
        match payload.downcast::<String>() {
            Ok(text) => *text,
            Err(payload) => payload
                .downcast_ref::<&str>()
                .map(|s| s.to_string())
                .unwrap_or_default(),
        }
    }

    #[test]
    fn failed_assertions_say_what_differs() {
        let recorder = Recorder::new();
        crate::core::dispatch::with_default(recorder.clone(), || {
            let span = crate::span!(Level::INFO, "s", x = 1, name = "a");
            span.in_scope(
                || crate::event!(Level::WARN, return = ?42, q = ?"a", f = 1.0, b = true, "m"),
            );
        });
        let span = recorder.span("s");
        let event = recorder.event(0);
        let cases: Vec<(String, Box<dyn Fn()>)> = vec![
            (
                "span `s`: field `x` is 1, expected 2; fields: {x=1, name=\"a\"}".into(),
                Box::new(|| {
                    let _ = span.assert_field("x", 2);
                }),
            ),
            (
                "span `s`: field `name` is the string \"a\", expected the integer 1; fields: \
                 {x=1, name=\"a\"}"
                    .into(),
                Box::new(|| {
                    let _ = span.assert_field("name", 1);
                }),
            ),
            (
                "span `s`: field `x` is the integer 1, expected the float 1.0; fields: {x=1, name=\"a\"}".into(),
                Box::new(|| {
                    let _ = span.assert_field("x", 1.0);
                }),
            ),
            (
                "event `m`: field `return` is the text \"42\" (recorded with Debug or Display), \
                 expected the integer 42; fields: {return=42, q=\"a\", f=1.0, b=true, \
                 message=m}"
                    .into(),
                Box::new(|| {
                    let _ = event.assert_field("return", 42);
                }),
            ),
            (
                "event `m`: field `q` is the text \"\\\"a\\\"\" (recorded with Debug or \
                 Display), expected the string \"a\"; fields: {return=42, q=\"a\", f=1.0, \
                 b=true, message=m}"
                    .into(),
                Box::new(|| {
                    let _ = event.assert_field("q", "a");
                }),
            ),
            (
                "event `m`: field `b` is the boolean true, expected the string \"true\"; \
                 fields: {return=42, q=\"a\", f=1.0, b=true, message=m}"
                    .into(),
                Box::new(|| {
                    let _ = event.assert_field("b", "true");
                }),
            ),
            (
                "span `s`: no field `y`; fields: {x=1, name=\"a\"}".into(),
                Box::new(|| {
                    let _ = span.assert_field("y", 1);
                }),
            ),
            (
                "span `s`: parent is None, expected Some(\"p\")".into(),
                Box::new(|| {
                    let _ = span.assert_parent(Some("p"));
                }),
            ),
            (
                "span `s`: entered 1 and exited 1 times, expected 2 each".into(),
                Box::new(|| {
                    let _ = span.assert_entered(2);
                }),
            ),
            (
                "no span `t` was recorded; spans: [\"s\"]".into(),
                Box::new(|| {
                    let _ = recorder.span("t");
                }),
            ),
            (
                "no event #1: 1 events were recorded".into(),
                Box::new(|| {
                    let _ = recorder.event(1);
                }),
            ),
            (
                "event `m`: entered stack is [\"s\"], expected []".into(),
                Box::new(|| {
                    let _ = event.assert_stack(&[]);
                }),
            ),
            (
                "event `m`: level is WARN, expected ERROR".into(),
                Box::new(|| {
                    let _ = event.assert_level(Level::ERROR);
                }),
            ),
        ];
        for (expected, assertion) in cases {
            assert_eq!(panic_message(assertion), expected);
        }
    }
}
