//! Several outputs in one subscriber, each with its own filter: the console to standard error,
//! JSON lines to a file and a test recorder, all at once.
//!
//! The [`Composed`] subscriber keeps the spans, their ids and the stacks of entered spans
//! once, for all its outputs. A callsite is wanted when some output wants it; each output
//! hears only of the spans and events its own filter wants, and sees the spans around a
//! record as the chain of the spans it wants (an output that leaves a span out sees its
//! children under the span's nearest ancestor it wants).
//!
//! ```
//! use quillow::compose::Composed;
//! use quillow::console::{Console, Filter};
//! use quillow::json::Json;
//! use quillow::testing::Recorder;
//!
//! let recorder = Recorder::new();
//! let subscriber = Composed::builder()
//!     // Warnings and errors on the console.
//!     .with(Console::builder().with_filter(Filter::parse("warn").unwrap()).build())
//!     // Everything from `app` at DEBUG and above as JSON lines, to a file in practice.
//!     .with(
//!         Json::builder()
//!             .with_filter(Filter::parse("off,app=debug").unwrap())
//!             .with_writer(std::io::sink())
//!             .build(),
//!     )
//!     // And every span and event for the test.
//!     .with(recorder.clone())
//!     .build();
//! quillow::with_default(subscriber, || {
//!     let span = quillow::span!(quillow::Level::INFO, "job", id = 7);
//!     let _entered = span.enter();
//!     quillow::debug!(target: "app", "details");
//! });
//! recorder.event(0).assert_stack(&["job"]).assert_message("details");
//! ```
//!
//! An output is anything that implements [`Output`]; `Console`, `Json` and `Recorder` do, and
//! each is also a subscriber on its own.

pub use crate::kit::store::{SpanRef, Timing};

use crate::core::callsite::Interest;
use crate::core::dispatch::SetGlobalDefaultError;
use crate::core::event::Event;
use crate::core::level::LevelFilter;
use crate::core::metadata::Metadata;
use crate::core::span::{Attributes, Id, Parent, Record};
use crate::kit::fanout::{subscriber_through_fanout, Fanout};
use crate::kit::store::{Data, SpanStore};
use std::any::Any;

/// What a subscriber's output implements: its filter, and what it does with the spans and
/// events the filter wants. Span data lives in the subscriber's store; an output keeps its own
/// data about a span there through the [`Context`] it is handed.
///
/// Callbacks must not create spans or emit events themselves, and the closures given to the
/// context must not use it again.
pub trait Output: Send + Sync + 'static {
    /// True when a span or event of this callsite is wanted now.
    fn enabled(&self, metadata: &Metadata) -> bool;

    /// The standing interest in a callsite; by default always or never, after
    /// [`enabled`](Output::enabled).
    fn register_callsite(&self, metadata: &'static Metadata) -> Interest {
        if self.enabled(metadata) {
            Interest::always()
        } else {
            Interest::never()
        }
    }

    /// Whether this output reads [`Context::timing`]; when no output of a subscriber does, its
    /// spans are not timed, which spares two clock reads per span entered.
    fn times_spans(&self) -> bool {
        true
    }

    /// Whether this output's [`drop_handle`](Output::drop_handle) and [`close`](Output::close)
    /// do anything. When none of the outputs that want a span do, the span is freed in the same
    /// step as its last handle is dropped, which spares a second visit to the store per span.
    fn hears_close(&self) -> bool {
        true
    }

    /// The most verbose level this output will ever want, if it knows.
    fn max_level_hint(&self) -> Option<LevelFilter> {
        None
    }

    /// The data this output keeps about a new span that it wants, made before the span is
    /// stored, so that storing it costs no visit to the store of its own; none by default.
    /// [`new_span`](Output::new_span) follows, the span and this data then in the store.
    fn span_data(&self, span: &Attributes<'_>) -> SpanData {
        let _ = span;
        SpanData::none()
    }

    /// A new span that this output wants, already in the store.
    fn new_span(&self, span: &Attributes<'_>, id: &Id, context: Context<'_>) {
        let _ = (span, id, context);
    }

    /// More field values of a span this output wants.
    fn record(&self, span: &Id, values: &Record<'_>, context: Context<'_>) {
        let _ = (span, values, context);
    }

    /// A span this output wants follows from `follows`.
    fn record_follows_from(&self, span: &Id, follows: &Id, context: Context<'_>) {
        let _ = (span, follows, context);
    }

    /// An event this output wants.
    fn event(&self, event: &Event<'_>, context: Context<'_>) {
        let _ = (event, context);
    }

    /// The span was entered on the current thread.
    fn enter(&self, span: &Id, context: Context<'_>) {
        let _ = (span, context);
    }

    /// The span was left on the current thread.
    fn exit(&self, span: &Id, context: Context<'_>) {
        let _ = (span, context);
    }

    /// A handle of the span was cloned.
    fn clone_span(&self, span: &Id, context: Context<'_>) {
        let _ = (span, context);
    }

    /// A handle of the span was dropped (the last one too, before [`close`](Output::close)).
    fn drop_handle(&self, span: &Id, context: Context<'_>) {
        let _ = (span, context);
    }

    /// The last handle of the span was dropped; the span is still in the store while this
    /// runs, and gone afterwards.
    fn close(&self, span: &Id, context: Context<'_>) {
        let _ = (span, context);
    }
}

/// What [`Output::span_data`] gives to keep about a new span: any `Send` value, which the
/// output reads and changes later through [`Context::with_data`].
pub struct SpanData(pub(crate) Data);

impl SpanData {
    /// Keeps `data`.
    pub fn new<T: Any + Send>(data: T) -> SpanData {
        SpanData(Data::new(data))
    }

    /// Keeps nothing.
    pub fn none() -> SpanData {
        SpanData(Data::None)
    }
}

/// One output's view of the subscriber's spans: its own data about them, and the spans it
/// wants around a record.
#[derive(Clone, Copy)]
pub struct Context<'a> {
    store: &'a SpanStore,
    output: usize,
}

impl<'a> Context<'a> {
    pub(crate) fn new(store: &'a SpanStore, output: usize) -> Context<'a> {
        Context { store, output }
    }

    pub(crate) fn output(&self) -> usize {
        self.output
    }

    /// Keeps `data` about the open span `span`, replacing what this output kept before.
    pub fn set_data<T: Any + Send>(&self, span: &Id, data: T) {
        self.store.set_data(span, self.output, Data::new(data));
    }

    /// Runs `f` on this output's data about the open span `span`, if it is a `T`.
    pub fn with_data<T: Any, R>(&self, span: &Id, f: impl FnOnce(&mut T) -> R) -> Option<R> {
        self.store.with_data(span, self.output, f)
    }

    /// The callsite metadata of the open span `span`.
    pub fn metadata(&self, span: &Id) -> Option<&'static Metadata> {
        self.store.metadata(span)
    }

    /// The nearest ancestor of `span` that this output wants.
    pub fn parent(&self, span: &Id) -> Option<Id> {
        self.store.nearest(self.store.parent(span), self.output)
    }

    /// `span` if this output wants it, else its nearest ancestor that it wants.
    pub fn nearest(&self, span: &Id) -> Option<Id> {
        self.store.nearest(Some(span.clone()), self.output)
    }

    /// Hands `f` the spans that this output wants around a record with `parent`, outermost
    /// first: those entered on this thread for [`Parent::Current`], else the parent and its
    /// ancestors.
    pub fn scope(&self, parent: &Parent, f: impl FnMut(SpanRef<'_>)) {
        self.store.scope(parent, self.output, f)
    }

    /// Hands `f` the span and its ancestors that this output wants, outermost first.
    pub fn scope_of(&self, span: &Id, f: impl FnMut(SpanRef<'_>)) {
        self.scope(&Parent::Explicit(span.clone()), f)
    }

    /// How long the open span was busy and idle so far; `None` also when no output of the
    /// subscriber [times spans](Output::times_spans).
    pub fn timing(&self, span: &Id) -> Option<Timing> {
        self.store.timing(span)
    }
}

/// A subscriber made of outputs: see the [module](self) documentation.
pub struct Composed {
    store: SpanStore,
    outputs: Vec<Box<dyn Output>>,
}

/// Attaches the outputs of a [`Composed`] subscriber.
#[derive(Default)]
pub struct Builder {
    outputs: Vec<Box<dyn Output>>,
}

/// The most outputs one subscriber takes.
pub const MAX_OUTPUTS: usize = 64;

impl Builder {
    /// Adds an output.
    ///
    /// # Panics
    ///
    /// Beyond [`MAX_OUTPUTS`] outputs.
    pub fn with(mut self, output: impl Output) -> Builder {
        assert!(
            self.outputs.len() < MAX_OUTPUTS,
            "quillow::compose: at most {} outputs",
            MAX_OUTPUTS
        );
        self.outputs.push(Box::new(output));
        self
    }

    /// Makes the subscriber.
    pub fn build(self) -> Composed {
        let timed = self.outputs.iter().any(|output| output.times_spans());
        Composed {
            store: SpanStore::new(timed),
            outputs: self.outputs,
        }
    }

    /// Makes the subscriber and installs it as the global default.
    ///
    /// # Panics
    ///
    /// When a global default was set before; use [`Builder::try_init`] to handle that.
    pub fn init(self) {
        self.try_init()
            .expect("quillow::compose: a global default subscriber was already set")
    }

    /// Makes the subscriber and installs it as the global default, unless one was set
    /// before.
    pub fn try_init(self) -> Result<(), SetGlobalDefaultError> {
        crate::core::dispatch::set_global_default(self.build())
    }
}

impl Composed {
    /// Starts with no outputs.
    pub fn builder() -> Builder {
        Builder::default()
    }

    fn fanout(&self) -> Fanout<'_, &[Box<dyn Output>]> {
        Fanout {
            store: &self.store,
            outputs: &self.outputs,
        }
    }
}

subscriber_through_fanout!(Composed);
