//! The interface between the instrumentation macros and whatever collects their data.

use crate::core::callsite::Interest;
use crate::core::event::Event;
use crate::core::level::LevelFilter;
use crate::core::metadata::Metadata;
use crate::core::span::{Attributes, Id, Record};

/// Receives spans and events and decides which ones it wants.
///
/// Only `enabled`, `new_span`, `record`, `record_follows_from`, `event`, `enter` and `exit`
/// are required. Span handles count their clones through `clone_span` and `try_close`; a
/// subscriber that keeps per-span data frees it when `try_close` has balanced every
/// `new_span` and `clone_span`.
///
/// ```
/// use quillow::span::{Attributes, Id, Record};
/// use quillow::{Event, Metadata, Subscriber};
/// use std::sync::atomic::{AtomicU64, Ordering};
///
/// /// Counts events and wants nothing else.
/// #[derive(Default)]
/// struct EventCounter(AtomicU64);
///
/// impl Subscriber for EventCounter {
///     fn enabled(&self, metadata: &Metadata) -> bool {
///         metadata.is_event()
///     }
///     fn new_span(&self, _: &Attributes<'_>) -> Id {
///         Id::from_u64(1)
///     }
///     fn record(&self, _: &Id, _: &Record<'_>) {}
///     fn record_follows_from(&self, _: &Id, _: &Id) {}
///     fn event(&self, _: &Event<'_>) {
///         self.0.fetch_add(1, Ordering::Relaxed);
///     }
///     fn enter(&self, _: &Id) {}
///     fn exit(&self, _: &Id) {}
/// }
///
/// let dispatch = quillow::Dispatch::new(EventCounter::default());
/// quillow::dispatch::with_dispatch(&dispatch, || {
///     quillow::event!(quillow::Level::INFO, "one");
///     let span = quillow::span!(quillow::Level::INFO, "ignored");
///     assert!(span.is_disabled());
/// });
/// ```
pub trait Subscriber: Send + Sync + 'static {
    /// The standing interest in a callsite, asked when the callsite first runs under this
    /// subscriber, and about every callsite when it becomes the global default or a scope of it
    /// opens (scoped again on the same thread, it is not asked again until the cache was
    /// rebuilt). While the live subscribers' answers differ, the callsite asks [`enabled`] on
    /// each call. The default asks [`enabled`] and answers always or never, which suits
    /// filters that depend only on the metadata.
    ///
    /// This must not create spans or emit events itself.
    ///
    /// [`enabled`]: Subscriber::enabled
    fn register_callsite(&self, metadata: &'static Metadata) -> Interest {
        if self.enabled(metadata) {
            Interest::always()
        } else {
            Interest::never()
        }
    }

    /// True when a span or event of this callsite should be recorded now.
    fn enabled(&self, metadata: &Metadata) -> bool;

    /// The most verbose level this subscriber will ever want, if it knows; `level_enabled!`
    /// uses it to skip whole blocks of instrumentation.
    fn max_level_hint(&self) -> Option<LevelFilter> {
        None
    }

    /// A new span with its initial field values; returns the span's id.
    fn new_span(&self, span: &Attributes<'_>) -> Id;

    /// More field values of an existing span.
    fn record(&self, span: &Id, values: &Record<'_>);

    /// `span` was caused by, or follows from, `follows`.
    fn record_follows_from(&self, span: &Id, follows: &Id);

    /// An event, with its field values.
    fn event(&self, event: &Event<'_>);

    /// The span became active on the current thread.
    fn enter(&self, span: &Id);

    /// The span stopped being active on the current thread.
    fn exit(&self, span: &Id);

    /// A span handle was cloned; returns the id the clone uses (by default the same).
    fn clone_span(&self, id: &Id) -> Id {
        id.clone()
    }

    /// A span handle was dropped; returns true when this closed the span, that is when no
    /// handle of it is left.
    fn try_close(&self, id: Id) -> bool {
        let _ = id;
        false
    }

    /// The innermost span entered on the current thread, with its metadata, for
    /// `Span::current`.
    fn current_span(&self) -> Option<(Id, &'static Metadata)> {
        None
    }
}

/// A subscriber that wants nothing; in effect while no other is installed.
///
/// ```
/// use quillow::subscriber::NoSubscriber;
/// quillow::with_default(NoSubscriber, || {
///     assert!(quillow::span!(quillow::Level::ERROR, "s").is_disabled());
/// });
/// ```
#[derive(Clone, Copy, Debug, Default)]
pub struct NoSubscriber;

impl Subscriber for NoSubscriber {
    fn register_callsite(&self, _: &'static Metadata) -> Interest {
        Interest::never()
    }

    fn enabled(&self, _: &Metadata) -> bool {
        false
    }

    fn max_level_hint(&self) -> Option<LevelFilter> {
        Some(LevelFilter::OFF)
    }

    fn new_span(&self, _: &Attributes<'_>) -> Id {
        Id::from_u64(u64::MAX)
    }

    fn record(&self, _: &Id, _: &Record<'_>) {}

    fn record_follows_from(&self, _: &Id, _: &Id) {}

    fn event(&self, _: &Event<'_>) {}

    fn enter(&self, _: &Id) {}

    fn exit(&self, _: &Id) {}
}
