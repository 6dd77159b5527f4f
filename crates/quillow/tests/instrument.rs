//! Futures with spans: entered on every poll, exited between polls.

use quillow::testing::Recorder;
use quillow::{Instrument, Level};
use std::future::Future;
use std::pin::Pin;
use std::sync::atomic::{AtomicUsize, Ordering};
use std::sync::Arc;
use std::task::{Context, Poll, Wake, Waker};

// Counts wake-ups so the executor can tell a future that asked to be polled again.
struct CountingWaker(AtomicUsize);

impl Wake for CountingWaker {
    fn wake(self: Arc<Self>) {
        self.0.fetch_add(1, Ordering::SeqCst);
    }
}

// Polls until ready; each poll but the last must have woken the task, as a real executor
// would require.
fn block_on<F: Future>(future: F) -> F::Output {
    let counter = Arc::new(CountingWaker(AtomicUsize::new(0)));
    let waker = Waker::from(counter.clone());
    let mut context = Context::from_waker(&waker);
    let mut future = Box::pin(future);
    let mut polls = 0;
    loop {
        polls += 1;
        if let Poll::Ready(value) = future.as_mut().poll(&mut context) {
            return value;
        }
        assert_eq!(
            counter.0.load(Ordering::SeqCst),
            polls,
            "a pending future must wake its task"
        );
    }
}

// Returns `Pending` `times` times, emitting an event on every poll.
struct PendingTwice {
    left: u32,
}

impl Future for PendingTwice {
    type Output = &'static str;

    fn poll(mut self: Pin<&mut Self>, cx: &mut Context<'_>) -> Poll<&'static str> {
        quillow::event!(Level::INFO, left = self.left, "poll");
        if self.left == 0 {
            Poll::Ready("done")
        } else {
            self.left -= 1;
            cx.waker().wake_by_ref();
            Poll::Pending
        }
    }
}

#[test]
fn the_span_is_entered_on_every_poll_and_exited_between_polls() {
    let recorder = Recorder::new();
    let output = quillow::with_default(recorder.clone(), || {
        let span = quillow::span!(Level::INFO, "task");
        let output = block_on(::quillow::Instrument::instrument(
            PendingTwice { left: 2 },
            span,
        ));
        // Between and after the polls nothing is entered.
        quillow::event!(Level::INFO, "after");
        output
    });
    assert_eq!(output, "done");
    recorder.span("task").assert_entered(3).assert_closed();
    recorder.assert_actions(&[
        "new task",
        "enter task",
        "event poll",
        "exit task",
        "enter task",
        "event poll",
        "exit task",
        "enter task",
        "event poll",
        "exit task",
        "close task",
        "event after",
    ]);
    recorder.event(3).assert_stack(&[]);
}

// The body that the attribute writes for an `async fn` with `err`.
async fn async_with_error(fail: bool) -> Result<u32, String> {
    let __quillow_attr_span = ::quillow::span!(target: module_path!(), ::quillow::Level::INFO, "async_with_error",
        fail = fail,);
    let __quillow_instrument_future = async move {
        match async move {
            PendingTwice { left: 1 }.await;
            if fail {
                Err(String::from("bad"))
            } else {
                Ok(1)
            }
        }
        .await
        {
            #[allow(clippy::unit_arg)]
            Ok(x) => Ok(x),
            Err(e) => {
                ::quillow::event!(target: module_path!(), ::quillow::Level::ERROR, error = %e);
                Err(e)
            }
        }
    };
    if !__quillow_attr_span.is_disabled() {
        ::quillow::Instrument::instrument(__quillow_instrument_future, __quillow_attr_span).await
    } else {
        __quillow_instrument_future.await
    }
}

#[test]
fn asynchronous_template_runs_body_and_events_inside_the_span() {
    let recorder = Recorder::new();
    quillow::with_default(recorder.clone(), || {
        let outer = quillow::span!(Level::INFO, "outer");
        let _entered = outer.enter();
        assert_eq!(block_on(async_with_error(true)), Err("bad".to_owned()));
    });
    recorder
        .span("async_with_error")
        .assert_parent(Some("outer"))
        .assert_entered(2)
        .assert_field("fail", true);
    let error = recorder.event(2);
    error
        .assert_field("error", "bad")
        .assert_stack(&["outer", "async_with_error"]);

    // Without a subscriber the span is disabled and the future runs unwrapped.
    assert_eq!(block_on(async_with_error(false)), Ok(1));
}

#[test]
fn in_current_span_and_into_inner() {
    let recorder = Recorder::new();
    quillow::with_default(recorder.clone(), || {
        let outer = quillow::span!(Level::INFO, "outer");
        let future = outer.in_scope(|| PendingTwice { left: 0 }.in_current_span());
        assert_eq!(future.span().id(), outer.id());
        assert_eq!(block_on(future), "done");
        let unwrapped = PendingTwice { left: 0 }
            .instrument(outer.clone())
            .into_inner();
        assert_eq!(block_on(unwrapped), "done");
    });
    recorder.event(0).assert_stack(&["outer"]);
    recorder.event(1).assert_stack(&[]);
}

#[test]
fn spans_and_instrumented_futures_can_move_between_threads() {
    fn assert_send_sync<T: Send + Sync>(_: &T) {}
    fn assert_send<T: Send>(_: &T) {}
    let span = quillow::Span::none();
    assert_send_sync(&span);
    let future = async { 1 }.instrument(span);
    assert_send(&future);
    assert_eq!(thread_block_on(future), 1);
}

fn thread_block_on<F: Future + Send + 'static>(future: F) -> F::Output
where
    F::Output: Send,
{
    std::thread::spawn(move || block_on(future)).join().unwrap()
}

// Logs from its destructor, as a local that cleans up after a cancelled request does.
struct LogsWhenDropped;

impl Drop for LogsWhenDropped {
    fn drop(&mut self) {
        quillow::event!(Level::INFO, "cleanup");
    }
}

// A future dropped before it completes drops its locals inside its span, pinned where it is.
#[test]
fn a_future_dropped_before_it_completes_drops_its_contents_inside_the_span() {
    let recorder = Recorder::new();
    quillow::with_default(recorder.clone(), || {
        let outer = quillow::span!(Level::INFO, "outer");
        let _entered = outer.enter();
        let future = async {
            let _cleanup = LogsWhenDropped;
            std::future::pending::<()>().await;
        };
        let mut future = Box::pin(future.instrument(quillow::span!(Level::INFO, "request")));
        let waker = Waker::from(Arc::new(CountingWaker(AtomicUsize::new(0))));
        let polled = future.as_mut().poll(&mut Context::from_waker(&waker));
        assert!(polled.is_pending());
        drop(future);
        quillow::event!(Level::INFO, "after");
    });
    recorder
        .event(0)
        .assert_message("cleanup")
        .assert_stack(&["outer", "request"]);
    recorder.event(1).assert_stack(&["outer"]);
    recorder.span("request").assert_entered(2).assert_closed();
}
