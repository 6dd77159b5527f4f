// A crate that forbids lints refuses any `allow` of them, also in what a macro writes: around
// the written body the attribute writes no lint attribute of rustc's.
#![forbid(unused, unreachable_code, unknown_lints, unused_braces)]
use quillow::instrument;

#[instrument]
pub fn single_expression(a: u8) -> u8 {
    a
}

#[instrument(ret, err)]
pub fn events(a: u8) -> Result<u8, String> {
    let b = a.checked_add(1).ok_or("overflow")?;
    Ok(b)
}

#[instrument]
pub fn empty() {}

#[instrument]
pub fn stop(code: i32) -> ! {
    std::process::exit(code)
}

#[instrument(ret)]
pub async fn later(a: u8) -> impl std::fmt::Debug {
    a
}
