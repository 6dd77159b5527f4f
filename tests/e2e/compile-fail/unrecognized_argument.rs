// Unknown arguments are warnings at their tokens, and the function still compiles and works.
use quillow::instrument;

#[instrument(foo)]
pub fn one_unknown(x: u8) -> u8 {
    x
}

#[instrument(level = "debug", bar(1, 2) baz, "named")]
pub fn among_known(x: u8) -> u8 {
    x
}

pub fn caller() -> u8 {
    one_unknown(1) + among_known(2)
}
