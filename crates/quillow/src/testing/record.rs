//! The records of spans and events, and their assertions.

use super::value::{find, show, FieldValue, Fields};
use crate::core::level::Level;
use crate::core::metadata::Metadata;
use crate::core::span::Id;
use std::fmt;

/// One recorded span.
#[derive(Clone, Debug)]
pub struct SpanRecord {
    pub(super) id: u64,
    pub(super) metadata: &'static Metadata,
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
    pub(super) handles: usize,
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
    #[track_caller]
    pub fn assert_field(&self, name: &str, expected: impl Into<FieldValue>) -> &SpanRecord {
        check_field("span", self.name(), &self.fields, name, expected.into());
        self
    }

    /// Panics if field `name` was recorded.
    #[track_caller]
    pub fn assert_no_field(&self, name: &str) -> &SpanRecord {
        check_no_field("span", self.name(), &self.fields, name);
        self
    }

    /// Panics unless the span's parent has the given name (`None`: the span is a root).
    #[track_caller]
    pub fn assert_parent(&self, expected: Option<&str>) -> &SpanRecord {
        check(
            &format!("span `{}`", self.name()),
            "parent",
            self.parent.as_deref(),
            expected,
        );
        self
    }

    /// Panics unless the span has this level.
    #[track_caller]
    pub fn assert_level(&self, expected: Level) -> &SpanRecord {
        check(
            &format!("span `{}`", self.name()),
            "level",
            self.level(),
            expected,
        );
        self
    }

    /// Panics unless the span has this target.
    #[track_caller]
    pub fn assert_target(&self, expected: &str) -> &SpanRecord {
        check(
            &format!("span `{}`", self.name()),
            "target",
            self.target(),
            expected,
        );
        self
    }

    /// Panics unless the span was entered, and exited, exactly `times` times.
    #[track_caller]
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
    #[track_caller]
    pub fn assert_follows_from(&self, expected: &[&str]) -> &SpanRecord {
        check(
            &format!("span `{}`", self.name()),
            "follows from",
            &self.follows_from[..],
            expected,
        );
        self
    }

    /// Panics unless every handle of the span was dropped.
    #[track_caller]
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
    pub(super) metadata: &'static Metadata,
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

    pub(super) fn label(&self) -> String {
        match self.message() {
            Some(message) => message,
            None => self.metadata.name().to_owned(),
        }
    }

    /// Panics unless field `name` was recorded with `expected`.
    #[track_caller]
    pub fn assert_field(&self, name: &str, expected: impl Into<FieldValue>) -> &EventRecord {
        check_field("event", &self.label(), &self.fields, name, expected.into());
        self
    }

    /// Panics if field `name` was recorded.
    #[track_caller]
    pub fn assert_no_field(&self, name: &str) -> &EventRecord {
        check_no_field("event", &self.label(), &self.fields, name);
        self
    }

    /// Panics unless the event's message is `expected`.
    #[track_caller]
    pub fn assert_message(&self, expected: &str) -> &EventRecord {
        check(
            &format!("event at {}", self.metadata.name()),
            "message",
            self.message().as_deref(),
            Some(expected),
        );
        self
    }

    /// Panics unless the event has this level.
    #[track_caller]
    pub fn assert_level(&self, expected: Level) -> &EventRecord {
        check(
            &format!("event `{}`", self.label()),
            "level",
            self.level(),
            expected,
        );
        self
    }

    /// Panics unless the event has this target.
    #[track_caller]
    pub fn assert_target(&self, expected: &str) -> &EventRecord {
        check(
            &format!("event `{}`", self.label()),
            "target",
            self.target(),
            expected,
        );
        self
    }

    /// Panics unless exactly these spans were entered when the event was emitted, outermost
    /// first.
    #[track_caller]
    pub fn assert_stack(&self, expected: &[&str]) -> &EventRecord {
        check(
            &format!("event `{}`", self.label()),
            "entered stack",
            &self.stack[..],
            expected,
        );
        self
    }

    /// Panics unless the event's parent has the given name (`None`: no parent).
    #[track_caller]
    pub fn assert_parent(&self, expected: Option<&str>) -> &EventRecord {
        check(
            &format!("event `{}`", self.label()),
            "parent",
            self.parent.as_deref(),
            expected,
        );
        self
    }
}

// Panics, naming the record and what was compared, unless `actual` equals `expected`.
#[track_caller]
fn check<A: PartialEq<E> + fmt::Debug, E: fmt::Debug>(
    subject: &str,
    what: &str,
    actual: A,
    expected: E,
) {
    assert!(
        actual == expected,
        "{}: {} is {:?}, expected {:?}",
        subject,
        what,
        actual,
        expected
    );
}

#[track_caller]
fn check_field(kind: &str, label: &str, fields: &Fields, name: &str, expected: FieldValue) {
    match find(fields, name) {
        Some(value) if *value == expected => {}
        Some(value) => {
            let (actual, expected) = value.shown_against(&expected);
            panic!(
                "{} `{}`: field `{}` is {}, expected {}; fields: {}",
                kind,
                label,
                name,
                actual,
                expected,
                show(fields)
            )
        }
        None => panic!(
            "{} `{}`: no field `{}`; fields: {}",
            kind,
            label,
            name,
            show(fields)
        ),
    }
}

#[track_caller]
fn check_no_field(kind: &str, label: &str, fields: &Fields, name: &str) {
    if let Some(value) = find(fields, name) {
        panic!(
            "{} `{}`: field `{}` is {}, expected no such field",
            kind, label, name, value
        );
    }
}
