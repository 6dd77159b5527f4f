//! What the functions of `fragments.rs` name through `$crate`: defined once, outside the two
//! copies of that file, so that both copies resolve `$crate::...` to the same items.

use quillow::span::Id;
use quillow::Level;

pub const LEVEL: Level = Level::DEBUG;

#[derive(Debug, Clone, Copy, PartialEq)]
pub struct Unit;

#[derive(Debug, PartialEq)]
pub struct Wrapped<T> {
    pub inner: T,
    pub len: usize,
}

pub trait Named {
    fn name(&self) -> String;
}

impl Named for &str {
    fn name(&self) -> String {
        self.to_string()
    }
}

pub fn extra() -> u32 {
    7
}

pub fn no_parent() -> Option<Id> {
    None
}

pub fn causes() -> Vec<Option<Id>> {
    Vec::new()
}

#[macro_export]
macro_rules! e2e_twice {
    ($e:expr) => {
        2 * $e
    };
}

#[derive(Debug, Clone, Copy, PartialEq)]
pub struct Wrap(pub u8);

pub fn wrap(x: u8) -> Wrap {
    Wrap(x)
}

/// A type with a const parameter, given as a captured literal.
pub struct Width<const N: usize>;

impl<const N: usize> Width<N> {
    pub const VALUE: usize = N;
}
