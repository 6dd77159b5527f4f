// What the attribute refuses once its arguments are fine: a `const fn`, an item that is not a
// function, a function without a body, and a skipped name that is no parameter.
use quillow::instrument;

#[instrument]
pub const fn constant() -> u8 {
    1
}

#[instrument(level = "debug")]
pub struct NotAFunction;

#[instrument]
pub fn without_body();

#[instrument(skip(missing))]
pub fn skips_a_stranger(present: u8) -> u8 {
    present
}

#[instrument(skip(present, absent))]
pub fn skips_one_of_two(present: u8) -> u8 {
    present
}

pub struct Holder;

impl Holder {
    #[instrument(skip(this))]
    pub fn method(&self) {}
}

// The functions with a skip error are still emitted: calling them adds no error.
pub fn callers() -> u8 {
    skips_a_stranger(1) + skips_one_of_two(2)
}

impl Holder {
    #[instrument]
    pub const fn constant_method() -> u8 {
        2
    }
}

#[instrument(skip(nobody))]
pub async fn async_skips_a_stranger(present: u8) -> u8 {
    present
}

pub fn body_refused() {
    #[instrument]
    const fn constant_in_a_body() {}
}
