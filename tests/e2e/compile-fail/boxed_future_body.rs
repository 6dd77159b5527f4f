// Errors and warnings inside a future that the function only builds are reported where they
// are written, exactly as without the attribute, in both rewritten shapes.
use quillow::instrument;
use std::future::Future;
use std::pin::Pin;

#[derive(Debug)]
pub struct Shop(u32);

impl Shop {
    #[instrument]
    pub fn boxed(&self, x: u32) -> Pin<Box<dyn Future<Output = usize> + '_>> {
        Box::pin(async move {
            let text: &str = x;
            text.len() + self.0 as usize
        })
    }

    #[instrument]
    pub fn inner<'a>(&'a self, x: u32) -> Pin<Box<dyn Future<Output = usize> + 'a>> {
        async fn run(_self: &Shop, x: u32) -> usize {
            let text: &str = x;
            text.len() + _self.0 as usize
        }
        Box::pin(run(self, x))
    }
}

#[instrument]
pub fn block(x: u32) -> impl Future<Output = String> {
    async move {
        let text: String = x;
        text
    }
}
