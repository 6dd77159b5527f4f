// With `err` or `ret` the body runs in a closure, which `#[track_caller]` does not reach: a
// warning at the attribute's word says so. Without them, and on an `async fn`, there is none.
use quillow::instrument;
use std::panic::Location;

#[track_caller]
#[instrument(ret)]
pub fn with_ret() -> u32 {
    Location::caller().line()
}

#[instrument(err)]
#[track_caller]
pub fn with_err() -> Result<u32, String> {
    Ok(Location::caller().line())
}

#[instrument(err, ret, level = "debug")]
#[inline]
#[track_caller]
pub fn with_both() -> Result<u32, String> {
    Ok(Location::caller().line())
}

#[instrument]
#[track_caller]
pub fn without_events() -> u32 {
    Location::caller().line()
}

#[instrument(ret)]
pub fn without_track_caller() -> u32 {
    Location::caller().line()
}
