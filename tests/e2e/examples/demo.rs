//! A short tour of `#[instrument]`, printed by the console subscriber, with a line for each
//! span that closes and how long it was busy and idle:
//! `bash scripts/demo.sh`, or `cargo run -p quillow-e2e --example demo`.
//! `QUILLOW_LOG=debug` shows the debug-level lines too.

use quillow::instrument;
use std::fmt;
use std::future::Future;
use std::pin::Pin;
use std::sync::Arc;
use std::task::{Context, Poll, Wake, Waker};

pub struct Order {
    id: u32,
    items: Vec<&'static str>,
}

#[derive(Debug)]
pub struct OutOfStock(String);

impl fmt::Display for OutOfStock {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "{} is out of stock", self.0)
    }
}

/// A span per item, inside the caller's span; `ret` and `err` report how it went.
#[instrument(ret, err)]
fn reserve(item: &str) -> Result<u32, OutOfStock> {
    quillow::debug!("checking the shelf");
    match item {
        "tea" => Ok(250),
        "cake" => Ok(400),
        _ => Err(OutOfStock(item.to_string())),
    }
}

/// The card number is not recorded (`skip`); the order is recorded by two chosen fields.
#[instrument(skip(order, card), fields(order.id = order.id, items = order.items.len()), err)]
fn checkout(order: &Order, card: &str) -> Result<u32, OutOfStock> {
    let mut total = 0;
    for item in &order.items {
        total += reserve(item)?;
    }
    let last_digits = &card[card.len() - 4..];
    quillow::info!(total, "charged the card ending in {}", last_digits);
    Ok(total)
}

/// An `async fn`: its span is entered again each time the future is polled.
#[instrument(ret)]
async fn ship(order_id: u32, stops: u32) -> String {
    for stop in 1..=stops {
        quillow::info!(stop, "on the way");
        NextPoll(false).await;
    }
    format!("order {} delivered", order_id)
}

/// A future that is pending once: each `.await` of it hands control back to the executor.
struct NextPoll(bool);

impl Future for NextPoll {
    type Output = ();

    fn poll(mut self: Pin<&mut Self>, cx: &mut Context<'_>) -> Poll<()> {
        if self.0 {
            return Poll::Ready(());
        }
        self.0 = true;
        cx.waker().wake_by_ref();
        Poll::Pending
    }
}

/// The smallest executor: poll until ready, on this thread.
fn block_on<F: Future>(future: F) -> F::Output {
    struct Noop;
    impl Wake for Noop {
        fn wake(self: Arc<Self>) {}
    }
    let waker = Waker::from(Arc::new(Noop));
    let mut cx = Context::from_waker(&waker);
    let mut future = Box::pin(future);
    loop {
        if let Poll::Ready(value) = future.as_mut().poll(&mut cx) {
            return value;
        }
    }
}

fn main() {
    quillow::console::Console::builder()
        .with_span_events(quillow::console::SpanEvents::CLOSE)
        .init();
    let order = Order {
        id: 7,
        items: vec!["tea", "cake"],
    };
    if let Ok(total) = checkout(&order, "4000123412341234") {
        quillow::info!(total, "order {} paid", order.id);
    }
    let unlucky = Order {
        id: 8,
        items: vec!["tea", "pie"],
    };
    if let Err(error) = checkout(&unlucky, "4000567856785678") {
        quillow::warn!(%error, "order {} refused", unlucky.id);
    }
    let receipt = block_on(ship(order.id, 2));
    quillow::info!(%receipt, "done");
}
