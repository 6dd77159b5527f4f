//! What the end-to-end tests share: running code under a recording subscriber, and a tiny
//! executor that counts how often it polls.

#![allow(dead_code)]

use quillow::testing::{FieldValue, SpanRecord};
use quillow::LevelFilter;
use std::future::Future;
use std::pin::Pin;
use std::sync::Arc;
use std::task::{Context, Poll, Wake, Waker};

pub use quillow::testing::Recorder;

/// Runs `f` with a recorder that wants every level; returns its result and the recorder.
pub fn record<T>(f: impl FnOnce() -> T) -> (T, Recorder) {
    record_at(LevelFilter::TRACE, f)
}

/// Runs `f` with a recorder that wants only the levels passing `max_level`.
pub fn record_at<T>(max_level: LevelFilter, f: impl FnOnce() -> T) -> (T, Recorder) {
    let recorder = Recorder::with_max_level(max_level);
    let value = quillow::with_default(recorder.clone(), f);
    (value, recorder)
}

/// Panics unless field `name` of `span` was recorded exactly once: a parameter that a custom
/// field replaces must not be recorded as well.
pub fn assert_recorded_once(span: &SpanRecord, name: &str) {
    let count = span
        .fields
        .iter()
        .filter(|(field, _)| field == name)
        .count();
    assert_eq!(
        count,
        1,
        "span `{}`: field `{}` recorded {} times; fields: {:?}",
        span.name(),
        name,
        count,
        span.fields
    );
}

/// Every recorded span called `name`, in creation order.
pub fn spans_named(recorder: &Recorder, name: &str) -> Vec<SpanRecord> {
    recorder
        .spans()
        .into_iter()
        .filter(|span| span.name() == name)
        .collect()
}

/// The names of a span's fields, in the order they were recorded.
pub fn field_names(span: &SpanRecord) -> Vec<String> {
    span.fields.iter().map(|(name, _)| name.clone()).collect()
}

/// True when the value was recorded through `Debug` (or `Display`) as text, rather than as a
/// value of one of the kinds that the subscriber receives natively.
pub fn is_formatted(value: &FieldValue) -> bool {
    matches!(value, FieldValue::Debug(_))
}

struct NoopWaker;

impl Wake for NoopWaker {
    fn wake(self: Arc<Self>) {}
}

/// Polls `future` on this thread until it is ready; returns its output and the number of polls.
pub fn block_on<F: Future>(future: F) -> (F::Output, usize) {
    let waker = Waker::from(Arc::new(NoopWaker));
    let mut cx = Context::from_waker(&waker);
    let mut future = Box::pin(future);
    let mut polls = 0;
    loop {
        polls += 1;
        if let Poll::Ready(value) = future.as_mut().poll(&mut cx) {
            return (value, polls);
        }
    }
}

/// A future that is pending once, then ready: each `.await` of it costs the task one poll.
pub struct YieldNow {
    yielded: bool,
}

pub fn yield_now() -> YieldNow {
    YieldNow { yielded: false }
}

impl Future for YieldNow {
    type Output = ();

    fn poll(mut self: Pin<&mut Self>, cx: &mut Context<'_>) -> Poll<()> {
        if self.yielded {
            Poll::Ready(())
        } else {
            self.yielded = true;
            cx.waker().wake_by_ref();
            Poll::Pending
        }
    }
}
