// Functions that only build and return a future: the future is instrumented, not its
// construction.
use std::future::Future;
use std::pin::Pin;

// A tail `async move` block is rebuilt around the instrumented body; the span records `x`.
#[instrument]
fn tail_block(x: u8) -> impl Future<Output = u8> {
    async move { x }
}

// `async` without `move` comes back as `async move`; `ret` records the awaited value.
#[instrument(ret)]
fn tail_block_borrowing_nothing() -> impl Future<Output = u8> {
    async { 1 }
}

// Every boxing call ending in `Box::pin` comes back as `::std::boxed::Box::pin`.
#[instrument]
fn boxed(x: u8) -> Pin<Box<dyn Future<Output = u8>>> {
    Box::pin(async move { x })
}

#[instrument]
fn boxed_std() -> Pin<Box<dyn Future<Output = ()>>> {
    std::boxed::Box::pin(async move {})
}

#[instrument]
fn boxed_global() -> Pin<Box<dyn Future<Output = ()>>> {
    ::std::boxed::Box::pin(async move {})
}

#[instrument]
fn boxed_turbofish() -> Pin<Box<dyn Future<Output = ()>>> {
    Box::<_>::pin(async move {})
}

#[instrument]
fn boxed_own_box() -> Pin<Box<dyn Future<Output = ()>>> {
    MyBox::pin(async move {}, extra)
}

// Attributes on the block stay in front of `async`; the statements before it stay outside the
// span, and so do the items and `let`s after the tail, whose semicolon stays.
#[instrument(err)]
pub fn around(n: u8) -> Pin<Box<dyn Future<Output = Result<u8, String>> + Send>> {
    #![allow(unused)]
    let before = n + 1;
    Box::pin(#[allow(unreachable_code)] async move { Ok(before) });
    let after = 2;
}

// An earlier statement equal to the tail is the one rebuilt.
#[instrument]
fn twice() -> Pin<Box<dyn Future<Output = ()>>> {
    Box::pin(async move {});
    Box::pin(async move {});
}

struct Shop {
    items: Vec<u8>,
}

impl Shop {
    // The inner async function is instrumented under the method's name; `_self` is recorded as
    // `self`, and in custom fields `self` reads `_self` and the type `Self` reads `Shop`.
    #[instrument(fields(n = self.items.len(), kind = std::any::type_name::<Self>()))]
    fn count<'a>(&'a self, extra: usize) -> Pin<Box<dyn Future<Output = usize> + Send + 'a>> {
        async fn run(_self: &Shop, extra: usize) -> usize {
            _self.items.len() + extra
        }
        Box::pin(run(self, extra))
    }
}
