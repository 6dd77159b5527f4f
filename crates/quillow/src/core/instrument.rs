//! Attaching a span to a future, so that the span is entered whenever the future runs.

use crate::core::span::Span;
use core::future::Future;
use core::mem::ManuallyDrop;
use core::pin::Pin;
use core::task::{Context, Poll};

/// Attaches spans to futures.
///
/// The span is entered for the duration of every poll and exited between polls, so work
/// done by the future, and events it emits, happen inside the span however the executor
/// interleaves it with other tasks.
///
/// ```
/// use quillow::{span, testing::Recorder, Instrument, Level};
/// # fn block_on<F: std::future::Future>(f: F) -> F::Output {
/// #     use std::task::{Context, Poll, RawWaker, RawWakerVTable, Waker};
/// #     fn raw() -> RawWaker { RawWaker::new(std::ptr::null(), &VTABLE) }
/// #     static VTABLE: RawWakerVTable = RawWakerVTable::new(|_| raw(), |_| {}, |_| {}, |_| {});
/// #     let waker = unsafe { Waker::from_raw(raw()) };
/// #     let mut f = Box::pin(f);
/// #     loop {
/// #         if let Poll::Ready(v) = f.as_mut().poll(&mut Context::from_waker(&waker)) { return v; }
/// #     }
/// # }
/// let recorder = Recorder::new();
/// quillow::with_default(recorder.clone(), || {
///     let work = async { quillow::event!(Level::INFO, "working") };
///     block_on(work.instrument(span!(Level::INFO, "task")));
/// });
/// recorder.event(0).assert_stack(&["task"]);
/// ```
pub trait Instrument: Sized {
    /// Wraps `self` so that `span` is entered while it is polled.
    fn instrument(self, span: Span) -> Instrumented<Self> {
        Instrumented {
            inner: ManuallyDrop::new(self),
            span,
            completed: false,
        }
    }

    /// Wraps `self` in the span that is current now.
    fn in_current_span(self) -> Instrumented<Self> {
        self.instrument(Span::current())
    }
}

impl<T: Sized> Instrument for T {}

/// A future with its span: see [`Instrument`].
///
/// Dropped before it completes (a cancelled task), it drops the future inside the span too,
/// so that what the future's locals do in their destructors has the span as context, as it
/// has for a function that unwinds.
#[derive(Debug)]
#[must_use = "futures do nothing unless polled"]
pub struct Instrumented<T> {
    // Dropped by hand, in place and inside the span, by `Drop`.
    inner: ManuallyDrop<T>,
    span: Span,
    // Set once the future returned `Ready`: its locals are gone, so the drop need not enter.
    completed: bool,
}

impl<T> Instrumented<T> {
    /// The span.
    pub fn span(&self) -> &Span {
        &self.span
    }

    /// The wrapped value.
    pub fn inner(&self) -> &T {
        &self.inner
    }

    /// Takes the wrapped value back, dropping the span.
    pub fn into_inner(self) -> T {
        let this = ManuallyDrop::new(self);
        // Safety: `this` is never used or dropped again, so each field is read out once.
        let (inner, span) = unsafe { (core::ptr::read(&this.inner), core::ptr::read(&this.span)) };
        drop(span);
        ManuallyDrop::into_inner(inner)
    }
}

impl<T> Drop for Instrumented<T> {
    fn drop(&mut self) {
        let _entered = (!self.completed).then(|| self.span.enter());
        // Safety: `inner` is dropped here only, and in place: a pinned future is not moved.
        unsafe { ManuallyDrop::drop(&mut self.inner) }
    }
}

impl<T: Future> Future for Instrumented<T> {
    type Output = T::Output;

    fn poll(self: Pin<&mut Self>, cx: &mut Context<'_>) -> Poll<T::Output> {
        // Safety: `inner` is pinned structurally: it is never moved out of a pinned
        // `Instrumented` (`Drop` drops it in place and `into_inner` takes the value unpinned),
        // and `span` is never treated as pinned.
        let this = unsafe { self.get_unchecked_mut() };
        let _entered = this.span.enter();
        let inner = unsafe { Pin::new_unchecked(&mut *this.inner) };
        let poll = inner.poll(cx);
        this.completed = poll.is_ready();
        poll
    }
}
