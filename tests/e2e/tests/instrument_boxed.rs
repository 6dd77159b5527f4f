// Methods that return boxed futures, written the way generators of async trait methods write
// them (an inner `async fn run(_self: &Type, ..)`, or `Box::pin(async move { .. })`), and a
// function returning `impl Future`: the span covers the execution of the future, not its
// construction.

mod support;

use quillow::{instrument, Level};
use std::future::Future;
use std::pin::Pin;
use support::{block_on, is_formatted, record, yield_now};

#[derive(Debug, PartialEq)]
pub struct Failure(&'static str);

impl std::fmt::Display for Failure {
    fn fmt(&self, f: &mut std::fmt::Formatter<'_>) -> std::fmt::Result {
        write!(f, "failed: {}", self.0)
    }
}

pub trait Inventory {
    fn count<'a>(&'a self, extra: usize) -> Pin<Box<dyn Future<Output = usize> + Send + 'a>>;
    fn check<'a>(
        &'a self,
        ok: bool,
    ) -> Pin<Box<dyn Future<Output = Result<u8, Failure>> + Send + 'a>>;
}

/// Implemented with an inner async function.
#[derive(Debug)]
pub struct Shop {
    items: Vec<u8>,
}

impl Inventory for Shop {
    #[instrument(fields(n = self.items.len(), kind = std::any::type_name::<Self>()))]
    fn count<'a>(&'a self, extra: usize) -> Pin<Box<dyn Future<Output = usize> + Send + 'a>> {
        async fn run(_self: &Shop, extra: usize) -> usize {
            quillow::info!("counting");
            yield_now().await;
            quillow::info!("counted");
            _self.items.len() + extra
        }
        Box::pin(run(self, extra))
    }

    #[instrument(err, ret)]
    fn check<'a>(
        &'a self,
        ok: bool,
    ) -> Pin<Box<dyn Future<Output = Result<u8, Failure>> + Send + 'a>> {
        async fn run(_self: &Shop, ok: bool) -> Result<u8, Failure> {
            yield_now().await;
            if ok {
                Ok(_self.items.len() as u8)
            } else {
                Err(Failure("closed"))
            }
        }
        Box::pin(run(self, ok))
    }
}

/// Implemented with boxed async blocks.
#[derive(Debug)]
pub struct Stall {
    items: Vec<u8>,
}

impl Inventory for Stall {
    #[instrument(fields(n = self.items.len(), kind = std::any::type_name::<Self>()))]
    fn count<'a>(&'a self, extra: usize) -> Pin<Box<dyn Future<Output = usize> + Send + 'a>> {
        Box::pin(async move {
            quillow::info!("counting");
            yield_now().await;
            quillow::info!("counted");
            self.items.len() + extra
        })
    }

    #[instrument(err, ret)]
    fn check<'a>(
        &'a self,
        ok: bool,
    ) -> Pin<Box<dyn Future<Output = Result<u8, Failure>> + Send + 'a>> {
        Box::pin(async move {
            yield_now().await;
            if ok {
                Ok(self.items.len() as u8)
            } else {
                Err(Failure("closed"))
            }
        })
    }
}

/// An async block that borrows nothing.
#[allow(clippy::manual_async_fn)]
#[instrument(ret)]
fn ticket() -> impl Future<Output = u32> {
    async {
        yield_now().await;
        quillow::info!("ticket");
        7
    }
}

fn counting_is_instrumented(store: &dyn Inventory, type_name: &str, receiver: &str) {
    let ((value, polls), recorder) = record(|| {
        let future = store.count(1);
        quillow::info!("between");
        block_on(future)
    });
    assert_eq!((value, polls), (3, 2));
    // Building the future entered nothing; each poll enters the span once.
    recorder.assert_actions(&[
        "event between",
        "new count",
        "enter count",
        "event counting",
        "exit count",
        "enter count",
        "event counted",
        "exit count",
        "close count",
    ]);
    let span = recorder.span("count");
    span.assert_field("extra", 1)
        .assert_field("n", 2)
        .assert_field("kind", type_name)
        .assert_field("self", receiver)
        .assert_entered(2)
        .assert_closed();
    assert!(is_formatted(span.field("self").unwrap()));
    for i in 1..3 {
        recorder.event(i).assert_stack(&["count"]);
    }
}

#[test]
fn an_inner_async_function_is_instrumented_under_the_method_name() {
    let shop = Shop { items: vec![1, 2] };
    counting_is_instrumented(
        &shop,
        std::any::type_name::<Shop>(),
        "Shop { items: [1, 2] }",
    );
}

#[test]
fn a_boxed_async_block_is_instrumented() {
    let stall = Stall { items: vec![1, 2] };
    counting_is_instrumented(
        &stall,
        std::any::type_name::<Stall>(),
        "Stall { items: [1, 2] }",
    );
}

// `err` and `ret` see the awaited result, never the future.
fn events_record_the_awaited_value(store: &dyn Inventory) {
    let (results, recorder) = record(|| {
        (
            block_on(store.check(true)).0,
            block_on(store.check(false)).0,
        )
    });
    assert_eq!(results, (Ok(2), Err(Failure("closed"))));
    let events = recorder.events();
    assert_eq!(events.len(), 2);
    events[0]
        .assert_field("return", "2")
        .assert_level(Level::INFO)
        .assert_stack(&["check"]);
    events[1]
        .assert_field("error", "failed: closed")
        .assert_level(Level::ERROR)
        .assert_stack(&["check"]);
    let spans = recorder.spans_named("check");
    assert_eq!(spans.len(), 2);
    spans[0].assert_field("ok", true).assert_entered(2);
    spans[1].assert_field("ok", false).assert_entered(2);
}

#[test]
fn err_and_ret_on_an_inner_async_function() {
    events_record_the_awaited_value(&Shop { items: vec![1, 2] });
}

#[test]
fn err_and_ret_on_a_boxed_async_block() {
    events_record_the_awaited_value(&Stall { items: vec![1, 2] });
}

#[test]
fn an_impl_future_function_instruments_its_async_block() {
    let ((value, polls), recorder) = record(|| {
        let future = ticket();
        quillow::info!("between");
        block_on(future)
    });
    assert_eq!((value, polls), (7, 2));
    let actions = recorder.actions();
    assert_eq!(
        actions[..6],
        [
            "event between",
            "new ticket",
            "enter ticket",
            "exit ticket",
            "enter ticket",
            "event ticket",
        ]
    );
    assert_eq!(actions[7..], ["exit ticket", "close ticket"]);
    recorder
        .event(2)
        .assert_field("return", "7")
        .assert_stack(&["ticket"]);
}

// The futures stay `Send`: they can be polled on another thread.
#[test]
fn the_instrumented_futures_are_send() {
    let shop = std::sync::Arc::new(Shop { items: vec![4] });
    let thread_shop = shop.clone();
    let value = std::thread::spawn(move || block_on(thread_shop.count(2)).0)
        .join()
        .unwrap();
    assert_eq!(value, 3);
}

/// A job queue's own boxing function, whose name ends like `Box::pin` and which returns a type
/// of its own.
pub struct Job(Pin<Box<dyn Future<Output = u32>>>, &'static str);

pub struct JobBox;

impl JobBox {
    pub fn pin(future: impl Future<Output = u32> + 'static, label: &'static str) -> Job {
        Job(Box::pin(future), label)
    }
}

#[instrument]
fn queued(n: u32) -> Job {
    JobBox::pin(
        async move {
            yield_now().await;
            quillow::info!("working");
            n * 2
        },
        "queued",
    )
}

#[test]
fn a_boxing_call_of_another_type_stays_the_call_written() {
    let ((value, label), recorder) = record(|| {
        let job = queued(4);
        (block_on(job.0).0, job.1)
    });
    assert_eq!((value, label), (8, "queued"));
    recorder
        .span("queued")
        .assert_field("n", 4)
        .assert_entered(2);
    recorder.event(0).assert_stack(&["queued"]);
}
