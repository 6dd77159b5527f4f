// A body that does not parse is still emitted, so rustc reports its own syntax error there,
// and no error of the attribute's.
use quillow::instrument;

#[instrument]
pub fn broken(x: u8) -> u8 {
    let y = x +;
    y
}

pub fn fine() -> u8 {
    2
}
