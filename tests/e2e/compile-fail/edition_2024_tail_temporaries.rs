// In the 2024 edition the temporaries of a block's tail expression are dropped before the
// block's locals, so a tail may borrow a local through a guard. The written body keeps the
// rules of its own edition, with or without events, in a synchronous or an async function.
use quillow::instrument;
use std::cell::RefCell;

#[instrument]
pub fn count() -> usize {
    let cell = RefCell::new(vec![1, 2]);
    cell.borrow().len()
}

#[instrument(ret)]
pub fn count_ret() -> usize {
    let cell = RefCell::new(vec![1, 2]);
    cell.borrow().len()
}

#[instrument(err)]
pub fn count_err() -> Result<usize, String> {
    let cell = RefCell::new(vec![1, 2]);
    Ok(cell.borrow().len())
}

#[instrument(ret)]
pub async fn count_later() -> usize {
    let cell = RefCell::new(vec![1, 2]);
    cell.borrow().len()
}

#[instrument]
pub fn single_expression(a: u8) -> u8 { a }
