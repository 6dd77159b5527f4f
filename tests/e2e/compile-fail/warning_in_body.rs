// A lint inside an annotated function that compiles is reported at the same place as without
// the attribute.
use quillow::instrument;

#[instrument]
pub fn double(x: u32) -> u32 {
    let unused = x;
    x * 2
}
