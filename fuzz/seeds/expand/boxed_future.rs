skip_all, err, name = r#type, level = 5
---
/// Docs.
#[must_use]
fn run<'a>(self: Box<Self>, x: impl Into<u8> + 'a) -> Pin<Box<dyn Future<Output = Result<(), E>> + Send + 'a>> {
    #![allow(unused)]
    async fn inner(x: u8) -> Result<(), E> { Ok(()) }
    Box::pin(async move { let _ = x; Ok(()) })
}
