//! Prints a few lines with the console subscriber.
//!
//! `QUILLOW_LOG=debug cargo run -p quillow --example console_demo`

use quillow::{field, Instrument, Level};

#[derive(Debug)]
struct Order {
    id: u32,
    items: Vec<&'static str>,
}

fn price(order: &Order) -> u32 {
    let span = quillow::span!(
        Level::DEBUG,
        "price",
        order.id = order.id,
        total = field::Empty
    );
    let _entered = span.enter();
    let total = order.items.len() as u32 * 250;
    span.record("total", total);
    quillow::event!(Level::DEBUG, items = order.items.len(), "priced");
    total
}

fn main() {
    quillow::console::init();
    let order = Order {
        id: 7,
        items: vec!["tea", "cake"],
    };
    let span = quillow::span!(Level::INFO, "checkout", customer = "ada", ?order);
    let _entered = span.enter();
    let total = price(&order);
    quillow::event!(Level::INFO, total, "order {} accepted", order.id);
    if total > 400 {
        quillow::warn!(limit = 400, "total above the review limit");
    }
    // A future carries its span into every poll; this one is ready at once.
    let ready =
        async { quillow::info!("inside the future") }.instrument(quillow::info_span!("shipping"));
    drop(ready);
    quillow::error!(error = %std::io::Error::new(std::io::ErrorKind::Other, "printer offline"));
}
