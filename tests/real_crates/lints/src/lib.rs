//! Each item is canonical as written; the attribute must keep it so. tests/real_crates.py writes
//! `#[::quillow::instrument(skip_all)]` (or without `skip_all`) before every function, and a
//! function written with its own attribute keeps that one instead (the plain copy goes without).
#![warn(clippy::use_self)]

use std::cmp::Ordering;

#[derive(Copy)]
pub struct Token(pub u8);

// A Copy type's clone must stay `*self`.
impl Clone for Token {
    fn clone(&self) -> Self {
        *self
    }
}

#[derive(PartialEq, Eq)]
pub struct Rank(pub u8);

impl Ord for Rank {
    fn cmp(&self, other: &Self) -> Ordering {
        self.0.cmp(&other.0)
    }
}

// An Ord type's partial_cmp must stay `Some(self.cmp(other))`.
impl PartialOrd for Rank {
    fn partial_cmp(&self, other: &Self) -> Option<Ordering> {
        Some(self.cmp(other))
    }
}

// A bound check: an empty function whose type parameter exists only for its bound (private:
// clippy leaves an exported function's parameters alone).
#[allow(dead_code)]
fn check_bound<T: AsRef<str>>() {}

pub struct Meter(pub u32);

// Under use_self, a return type written `Self` must not come back as the type's name.
impl Meter {
    pub fn new(value: u32) -> Self {
        Self(value)
    }
}

// follows_from takes anything iterable, an Option included, without a loop over it.
#[::quillow::instrument(skip_all, follows_from = cause)]
pub fn caused_by(cause: Option<quillow::span::Id>) {}

// Not a case: a lint of the plain copy that tells that clippy's lints are read at all.
pub fn clippy_is_heard() -> u8 {
    return 1;
}
