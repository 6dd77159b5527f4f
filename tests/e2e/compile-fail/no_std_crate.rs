// A `no_std` crate has no `std` to name: what the attribute writes names `core`, with events
// and without, in a synchronous and an async function.
#![no_std]
use quillow::instrument;

#[instrument]
pub fn plain(x: u8) -> u8 {
    x
}

#[instrument(ret)]
pub fn doubled(x: u8) -> u8 {
    x * 2
}

#[instrument(err, ret)]
pub fn checked(x: u8) -> Result<u8, &'static str> {
    if x > 0 {
        Ok(x)
    } else {
        Err("zero")
    }
}

#[instrument(err)]
pub async fn checked_later(x: u8) -> Result<u8, &'static str> {
    checked(x)
}
