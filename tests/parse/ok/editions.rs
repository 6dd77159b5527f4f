// Items whose words or types depend on the edition, as every edition's parser reads them.
fn bare(iter: Box<Iterator<Item = u8> + Send + 'static>, e: &(Error + 'static)) {}
impl Trait for Send + Sync {}
fn names() -> Result<(), E> {
    let async = try!(f());
    let x = s.await + s.await() + dyn::g();
    Ok(())
}
async fn keywords() {
    let a = async move { x.await };
    let b = try { 1 };
}
