// `ret` on a function that returns a closure cannot record it: the error says so at `ret`,
// instead of the compiler asking for the type of the closure's parameter, which the body's own
// closure would hide from it. `err` alone is fine.
use quillow::instrument;

#[instrument(ret)]
pub fn prefix<'a>(s: &'a str) -> impl FnMut(&'a [u8]) -> Option<&'a [u8]> + 'a {
    move |input| input.strip_prefix(s.as_bytes())
}

#[instrument(skip_all, ret(Display, level = "warn"))]
pub fn once(v: Vec<u8>) -> impl std::ops::FnOnce() -> usize {
    move || v.len()
}

#[instrument(ret)]
pub async fn later(n: u32) -> impl Fn(u32) -> u32 {
    move |x| x + n
}

#[instrument(err)]
pub fn fallible(n: u32) -> Result<u32, String> {
    Ok(n)
}
