//! Events: single moments with fields, recorded inside the current spans.

use crate::core::dispatch;
use crate::core::field::{ValueSet, Visit};
use crate::core::metadata::Metadata;
use crate::core::span::{Id, Parent};

/// What a subscriber learns about an event.
///
/// ```
/// use quillow::{testing::Recorder, Level};
/// let recorder = Recorder::new();
/// quillow::with_default(recorder.clone(), || {
///     quillow::event!(Level::WARN, retries = 3, "giving up after {} tries", 3);
/// });
/// recorder.event(0)
///     .assert_level(Level::WARN)
///     .assert_message("giving up after 3 tries")
///     .assert_field("retries", 3);
/// ```
pub struct Event<'a> {
    metadata: &'static Metadata,
    values: &'a ValueSet<'a>,
    parent: Parent,
}

impl<'a> Event<'a> {
    /// Sends an event inside the current span to the current subscriber.
    pub fn dispatch(metadata: &'static Metadata, values: &'a ValueSet<'a>) {
        Event::send(Event {
            metadata,
            values,
            parent: Parent::Current,
        })
    }

    /// Sends an event under `parent` (at the root for `None`).
    pub fn child_of(
        parent: impl Into<Option<Id>>,
        metadata: &'static Metadata,
        values: &'a ValueSet<'a>,
    ) {
        Event::send(Event {
            metadata,
            values,
            parent: Parent::from_option(parent.into()),
        })
    }

    /// Sends an event with the given parent; the macros call this after the callsite's
    /// checks.
    pub fn with_parent(parent: Parent, metadata: &'static Metadata, values: &'a ValueSet<'a>) {
        Event::send(Event {
            metadata,
            values,
            parent,
        })
    }

    fn send(event: Event<'_>) {
        dispatch::get_default(|dispatch| dispatch.event(&event))
    }

    /// The event's callsite metadata.
    pub fn metadata(&self) -> &'static Metadata {
        self.metadata
    }

    /// The field values.
    pub fn values(&self) -> &ValueSet<'a> {
        self.values
    }

    /// Hands the field values to `visitor`.
    pub fn record(&self, visitor: &mut dyn Visit) {
        self.values.record(visitor)
    }

    /// The requested parent.
    pub fn parent(&self) -> &Parent {
        &self.parent
    }
}
