//! The attributes around an instrumented function, its doc comment and the inner attributes of
//! its body work as without `#[instrument]`: the same lints fire at the same places, and the
//! lint levels written inside the body still apply there.
#![warn(missing_docs, unused_must_use)]

use quillow::instrument;

/// Documented, so `missing_docs` is quiet here.
#[instrument]
#[must_use]
pub fn answer() -> u8 {
    42
}

#[instrument(ret)]
pub fn undocumented(x: u8) -> u8 {
    x
}

/// Old.
#[instrument]
#[deprecated(note = "use answer")]
pub fn old() -> u8 {
    1
}

/// Its body allows what the crate would warn about.
#[instrument(err)]
pub fn tolerant(x: u8) -> Result<u8, String> {
    #![allow(unused_variables)]
    let unused = x;
    Ok(2)
}

/// Calls the others, ignoring a result that must be used and calling a deprecated function.
pub fn caller() -> u8 {
    answer();
    let _ = tolerant(1);
    #[allow(deprecated)]
    let a = old();
    #[allow(unused_variables)]
    let b = undocumented(3);
    a + old()
}
