//! Attaching a span to a future, so that the span is entered whenever the future runs.

use crate::core::span::Span;
use core::future::Future;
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
        Instrumented { inner: self, span }
    }

    /// Wraps `self` in the span that is current now.
    fn in_current_span(self) -> Instrumented<Self> {
        self.instrument(Span::current())
    }
}

impl<T: Sized> Instrument for T {}

/// A future with its span: see [`Instrument`].
#[derive(Debug)]
#[must_use = "futures do nothing unless polled"]
pub struct Instrumented<T> {
    inner: T,
    span: Span,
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
        self.inner
    }
}

impl<T: Future> Future for Instrumented<T> {
    type Output = T::Output;

    fn poll(self: Pin<&mut Self>, cx: &mut Context<'_>) -> Poll<T::Output> {
        // Safety: `inner` is pinned structurally: it is never moved out of a pinned
        // `Instrumented` (there is no Drop impl and `into_inner` takes the value unpinned),
        // and `span` is never treated as pinned.
        let this = unsafe { self.get_unchecked_mut() };
        let _entered = this.span.enter();
        let inner = unsafe { Pin::new_unchecked(&mut this.inner) };
        inner.poll(cx)
    }
}
