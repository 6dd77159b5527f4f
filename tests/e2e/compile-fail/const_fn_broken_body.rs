// A `const fn` whose body does not parse is not refused: it is wrapped like any function whose
// body does not parse, and rustc reports the syntax error alone.
use quillow::instrument;

#[instrument]
pub const fn broken() -> u8 {
    let y = 1 + ;
    y
}
