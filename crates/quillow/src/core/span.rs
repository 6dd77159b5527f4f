//! Spans: named periods of work with fields, entered while the work runs.

use crate::core::dispatch::{self, Dispatch};
use crate::core::field::{Value, ValueSet, Visit};
use crate::core::metadata::Metadata;
use core::fmt;
use core::marker::PhantomData;
use core::mem::ManuallyDrop;
use core::num::NonZeroU64;

/// A span's identity, chosen by the subscriber that created it.
///
/// ```
/// use quillow::span::Id;
/// let id = Id::from_u64(7);
/// assert_eq!(id.into_u64(), 7);
/// ```
#[derive(Clone, PartialEq, Eq, Hash, Debug)]
pub struct Id(NonZeroU64);

impl Id {
    /// Makes an id from a number; zero is not an id.
    ///
    /// # Panics
    ///
    /// When `value` is zero.
    pub fn from_u64(value: u64) -> Id {
        Id(NonZeroU64::new(value).expect("span ids must not be zero"))
    }

    /// The number behind the id.
    pub fn into_u64(&self) -> u64 {
        self.0.get()
    }
}

/// Where a new span or event sits in the tree of spans.
#[derive(Clone, Debug, PartialEq, Eq)]
pub enum Parent {
    /// Under the span current on this thread, as the subscriber sees it.
    Current,
    /// At the root, whatever is entered (`parent: None`).
    Root,
    /// Under the given span.
    Explicit(Id),
}

impl Parent {
    /// The parent a macro's `parent:` argument selects.
    pub fn from_option(parent: Option<Id>) -> Parent {
        match parent {
            Some(id) => Parent::Explicit(id),
            None => Parent::Root,
        }
    }
}

/// What a subscriber learns about a new span.
pub struct Attributes<'a> {
    metadata: &'static Metadata,
    values: &'a ValueSet<'a>,
    parent: Parent,
}

impl<'a> Attributes<'a> {
    /// Describes a new span.
    pub fn new(
        metadata: &'static Metadata,
        values: &'a ValueSet<'a>,
        parent: Parent,
    ) -> Attributes<'a> {
        Attributes {
            metadata,
            values,
            parent,
        }
    }

    /// The span's callsite metadata.
    pub fn metadata(&self) -> &'static Metadata {
        self.metadata
    }

    /// The field values given at creation.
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

/// Values recorded on an existing span.
pub struct Record<'a> {
    values: &'a ValueSet<'a>,
}

impl<'a> Record<'a> {
    /// Wraps values.
    pub fn new(values: &'a ValueSet<'a>) -> Record<'a> {
        Record { values }
    }

    /// The values.
    pub fn values(&self) -> &ValueSet<'a> {
        self.values
    }

    /// Hands the values to `visitor`.
    pub fn record(&self, visitor: &mut dyn Visit) {
        self.values.record(visitor)
    }
}

/// A handle to a span: disabled, or a span of one subscriber.
///
/// Handles are cheap to clone; the span ends when its last handle is dropped. Entering marks
/// the span as the current work of this thread until the guard is dropped.
///
/// ```
/// use quillow::{span, testing::Recorder, Level};
/// let recorder = Recorder::new();
/// quillow::with_default(recorder.clone(), || {
///     let span = span!(Level::INFO, "load", file = "a.txt");
///     let _guard = span.enter();
///     quillow::event!(Level::INFO, "reading");
/// });
/// recorder.span("load").assert_field("file", "a.txt").assert_entered(1);
/// recorder.event(0).assert_stack(&["load"]);
/// ```
pub struct Span {
    inner: Option<Inner>,
    metadata: Option<&'static Metadata>,
}

// The subscriber handle is released by hand in `Span::close`, so that `Inner` has no drop
// glue and dropping a disabled span compiles to a single inline test.
struct Inner {
    id: Id,
    subscriber: ManuallyDrop<Dispatch>,
}

impl Inner {
    fn new(id: Id, subscriber: &Dispatch) -> Inner {
        Inner {
            id,
            subscriber: ManuallyDrop::new(subscriber.clone()),
        }
    }
}

impl Span {
    /// Creates a span under the current one, if the current subscriber wants it.
    pub fn new(metadata: &'static Metadata, values: &ValueSet<'_>) -> Span {
        Span::with_parent(Parent::Current, metadata, values)
    }

    /// Creates a span at the root.
    pub fn new_root(metadata: &'static Metadata, values: &ValueSet<'_>) -> Span {
        Span::with_parent(Parent::Root, metadata, values)
    }

    /// Creates a span under `parent` (at the root for `None`).
    pub fn child_of(
        parent: impl Into<Option<Id>>,
        metadata: &'static Metadata,
        values: &ValueSet<'_>,
    ) -> Span {
        Span::with_parent(Parent::from_option(parent.into()), metadata, values)
    }

    /// Creates a span with the given parent, if the current subscriber wants it; the macros
    /// call this after the callsite's checks.
    pub fn with_parent(parent: Parent, metadata: &'static Metadata, values: &ValueSet<'_>) -> Span {
        dispatch::get_default(|dispatch| {
            let attributes = Attributes::new(metadata, values, parent);
            let id = dispatch.new_span(&attributes);
            Span {
                inner: Some(Inner::new(id, dispatch)),
                metadata: Some(metadata),
            }
        })
    }

    /// A span of the given callsite that records nothing, as made when nobody wants it.
    #[inline]
    pub fn new_disabled(metadata: &'static Metadata) -> Span {
        Span {
            inner: None,
            metadata: Some(metadata),
        }
    }

    /// A disabled span without metadata.
    ///
    /// ```
    /// let span = quillow::Span::none();
    /// assert!(span.is_disabled());
    /// span.in_scope(|| {}); // harmless
    /// ```
    #[inline]
    pub const fn none() -> Span {
        Span {
            inner: None,
            metadata: None,
        }
    }

    /// A new handle to the innermost span entered on this thread, or a disabled span.
    ///
    /// ```
    /// use quillow::{span, testing::Recorder, Level, Span};
    /// quillow::with_default(Recorder::new(), || {
    ///     let outer = span!(Level::INFO, "outer");
    ///     let _entered = outer.enter();
    ///     assert_eq!(Span::current().id(), outer.id());
    /// });
    /// assert!(Span::current().is_disabled());
    /// ```
    pub fn current() -> Span {
        dispatch::get_default(|dispatch| match dispatch.current_span() {
            Some((id, metadata)) => {
                let id = dispatch.clone_span(&id);
                Span {
                    inner: Some(Inner::new(id, dispatch)),
                    metadata: Some(metadata),
                }
            }
            None => Span::none(),
        })
    }

    /// Enters the span; it stays entered until the guard is dropped.
    #[inline]
    pub fn enter(&self) -> Entered<'_> {
        if let Some(inner) = &self.inner {
            inner.subscriber.enter(&inner.id);
        }
        Entered {
            span: self,
            not_send: PhantomData,
        }
    }

    /// Enters the span and keeps it entered as long as the returned value lives.
    #[inline]
    pub fn entered(self) -> EnteredSpan {
        if let Some(inner) = &self.inner {
            inner.subscriber.enter(&inner.id);
        }
        EnteredSpan {
            span: self,
            not_send: PhantomData,
        }
    }

    /// Runs `f` with the span entered.
    ///
    /// ```
    /// let span = quillow::span!(quillow::Level::INFO, "sum");
    /// assert_eq!(span.in_scope(|| 1 + 2), 3);
    /// ```
    #[inline]
    pub fn in_scope<T>(&self, f: impl FnOnce() -> T) -> T {
        let _entered = self.enter();
        f()
    }

    /// Records `value` for the declared field `field`; fields the span did not declare are
    /// ignored.
    ///
    /// ```
    /// use quillow::{field, span, testing::Recorder, Level};
    /// let recorder = Recorder::new();
    /// quillow::with_default(recorder.clone(), || {
    ///     let span = span!(Level::INFO, "fetch", bytes = field::Empty);
    ///     span.record("bytes", 512u32).record("undeclared", 1);
    /// });
    /// recorder.span("fetch").assert_field("bytes", 512).assert_no_field("undeclared");
    /// ```
    pub fn record<V: Value>(&self, field: &str, value: V) -> &Span {
        if let (Some(inner), Some(metadata)) = (&self.inner, self.metadata) {
            if let Some(field) = metadata.fields().field(field) {
                let mut slots: Vec<Option<&dyn Value>> = vec![None; field.index() + 1];
                slots[field.index()] = Some(&value);
                let values = ValueSet::new(*metadata.fields(), &slots);
                inner.subscriber.record(&inner.id, &Record::new(&values));
            }
        }
        self
    }

    /// Records that this span follows from `cause`, which may be a span (`&Span` or `Span`),
    /// an [`Id`] or an `Option<Id>`; a disabled cause is ignored.
    ///
    /// ```
    /// use quillow::{span, testing::Recorder, Level};
    /// let recorder = Recorder::new();
    /// quillow::with_default(recorder.clone(), || {
    ///     let request = span!(Level::INFO, "request");
    ///     let retry = span!(Level::INFO, "retry");
    ///     retry.follows_from(&request);
    /// });
    /// recorder.span("retry").assert_follows_from(&["request"]);
    /// ```
    pub fn follows_from(&self, cause: impl Into<Option<Id>>) -> &Span {
        if let (Some(inner), Some(cause)) = (&self.inner, cause.into()) {
            inner.subscriber.record_follows_from(&inner.id, &cause);
        }
        self
    }

    /// True when the span records nothing: nobody wanted it, or it is [`Span::none`].
    #[inline]
    pub fn is_disabled(&self) -> bool {
        self.inner.is_none()
    }

    /// The span's id, unless it is disabled.
    pub fn id(&self) -> Option<Id> {
        self.inner.as_ref().map(|inner| inner.id.clone())
    }

    /// The span's callsite metadata, if known.
    pub fn metadata(&self) -> Option<&'static Metadata> {
        self.metadata
    }
}

impl Clone for Span {
    fn clone(&self) -> Span {
        let inner = self
            .inner
            .as_ref()
            .map(|inner| Inner::new(inner.subscriber.clone_span(&inner.id), &inner.subscriber));
        Span {
            inner,
            metadata: self.metadata,
        }
    }
}

impl Drop for Span {
    #[inline]
    fn drop(&mut self) {
        if self.inner.is_some() {
            self.close();
        }
    }
}

impl Span {
    // Tells the subscriber and releases the handle, in place: moving `Inner` out first costs
    // more than the notification itself with a subscriber that does little.
    #[inline(never)]
    fn close(&mut self) {
        // Releases the handle also when the subscriber panics in `try_close`.
        struct Release<'a>(&'a mut ManuallyDrop<Dispatch>);
        impl Drop for Release<'_> {
            fn drop(&mut self) {
                // Safety: this runs once, from `drop`; `Inner` has no drop glue of its own, so
                // nothing touches the released handle afterwards.
                unsafe { ManuallyDrop::drop(self.0) }
            }
        }
        if let Some(inner) = &mut self.inner {
            let release = Release(&mut inner.subscriber);
            release.0.try_close(inner.id.clone());
        }
    }
}

impl fmt::Debug for Span {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        let mut out = f.debug_struct("Span");
        if let Some(metadata) = self.metadata {
            out.field("name", &metadata.name())
                .field("level", metadata.level());
        }
        match &self.inner {
            Some(inner) => out.field("id", &inner.id.into_u64()),
            None => out.field("disabled", &true),
        };
        out.finish()
    }
}

impl<'a> From<&'a Span> for Option<Id> {
    fn from(span: &'a Span) -> Option<Id> {
        span.id()
    }
}

impl From<Span> for Option<Id> {
    fn from(span: Span) -> Option<Id> {
        span.id()
    }
}

impl<'a> From<&'a Id> for Option<Id> {
    fn from(id: &'a Id) -> Option<Id> {
        Some(id.clone())
    }
}

impl<'a> From<&'a EnteredSpan> for Option<Id> {
    fn from(span: &'a EnteredSpan) -> Option<Id> {
        span.span.id()
    }
}

/// The guard of [`Span::enter`]: the span is exited when it is dropped. It stays on the
/// thread that entered the span.
#[must_use = "the span is exited as soon as the guard is dropped"]
pub struct Entered<'a> {
    span: &'a Span,
    not_send: PhantomData<*mut ()>,
}

impl Drop for Entered<'_> {
    #[inline]
    fn drop(&mut self) {
        if let Some(inner) = &self.span.inner {
            inner.subscriber.exit(&inner.id);
        }
    }
}

impl fmt::Debug for Entered<'_> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.debug_tuple("Entered").field(self.span).finish()
    }
}

/// A span that owns its entered state: see [`Span::entered`].
///
/// ```
/// let entered = quillow::span!(quillow::Level::INFO, "step").entered();
/// let span = entered.exit(); // exited, but still open
/// assert!(span.is_disabled()); // no subscriber here
/// ```
#[must_use = "the span is exited as soon as this value is dropped"]
pub struct EnteredSpan {
    span: Span,
    not_send: PhantomData<*mut ()>,
}

impl EnteredSpan {
    /// Exits the span and gives the handle back.
    pub fn exit(mut self) -> Span {
        let span = core::mem::replace(&mut self.span, Span::none());
        if let Some(inner) = &span.inner {
            inner.subscriber.exit(&inner.id);
        }
        span
    }

    /// The span.
    pub fn span(&self) -> &Span {
        &self.span
    }
}

impl Drop for EnteredSpan {
    #[inline]
    fn drop(&mut self) {
        if let Some(inner) = &self.span.inner {
            inner.subscriber.exit(&inner.id);
        }
    }
}

impl fmt::Debug for EnteredSpan {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.debug_tuple("EnteredSpan").field(&self.span).finish()
    }
}
