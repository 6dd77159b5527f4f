// Mistakes in the argument list are reported at the offending token, and the item vanishes.
use quillow::instrument;

#[instrument(name = "a", "b")]
pub fn two_names() {}

#[instrument(level = "verbose")]
pub fn unknown_level() {}

#[instrument(skip(a, a))]
pub fn skip_twice(a: u8) {}

#[instrument(fields(a b))]
pub fn missing_comma() {}

#[instrument(err(Debug, Display))]
pub fn two_modes() {}
