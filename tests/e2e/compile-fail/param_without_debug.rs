// A parameter whose type has no `Debug` is reported once, at the parameter, also inside a
// pattern and as the receiver; a skipped one is not reported at all.
use quillow::instrument;

pub struct Opaque;

#[instrument]
pub fn takes(value: Opaque, count: u32) -> u32 {
    count
}

#[instrument]
pub fn destructures((left, right): (Opaque, u8)) -> u8 {
    right
}

#[instrument(skip(_value))]
pub fn skipped(_value: Opaque) {}

impl Opaque {
    #[instrument]
    pub fn method(&self) {}
}
