// A `module_path` macro of the user's beside an instrumented function: the span's target is
// still the module's path, and the function compiles as it does without the attribute.
#![allow(unused_macros)]
use quillow::instrument;

macro_rules! module_path {
    () => {
        5
    };
}

#[instrument]
pub fn plain(a: u8) -> u8 {
    a
}

#[instrument(err, ret)]
pub fn events(a: u8) -> Result<u8, String> {
    Ok(a)
}

#[instrument]
pub async fn later(a: u8) -> u8 {
    a
}
