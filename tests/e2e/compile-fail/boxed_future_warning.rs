// Lints inside a future that the function only builds are reported where they are written, as
// without the attribute, and the generated code adds none of its own.
use quillow::instrument;
use std::future::Future;
use std::pin::Pin;

#[instrument(err, ret)]
pub fn boxed(x: u32) -> Pin<Box<dyn Future<Output = Result<u32, String>>>> {
    Box::pin(async move {
        let unused = 1;
        Ok(x)
    })
}

#[instrument(fields(doubled = x * 2))]
pub fn block(x: u32) -> impl Future<Output = u32> {
    async move {
        let mut never_changed = x;
        never_changed
    }
}
