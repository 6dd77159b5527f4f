// Mistakes in the arguments of a 2015 crate are reported with their own message at the written
// token. A path from the crate root there would be resolved in the 2015 way, where `::core` is
// no item of the crate, and rustc would report that instead.
extern crate quillow;
use quillow::instrument;

#[instrument(level = "loud", name = "x")]
pub fn level() {}

#[instrument(skip(1))]
pub fn skip_literal(a: u8) -> u8 {
    a
}

pub mod inner {
    use quillow::instrument;

    #[instrument(fields(a = ))]
    pub fn field_without_value() {}
}
