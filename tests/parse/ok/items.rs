//! Items of every kind.
#![allow(dead_code)]

extern crate alloc as a;
use std::{fmt::{self, Debug as D}, io::*};
mod inline { pub(super) fn f() {} }
mod outline;
pub(crate) const C: u8 = 1;
static mut S: &str = "s";
pub(in crate::inline) type Alias<T> where T: Clone = Vec<T>;

#[derive(Debug)]
pub struct Named<'a, T: ?Sized + 'a, const N: usize = 3> where T: D {
    pub a: &'a T,
    b: [u8; N],
}
struct Tuple(pub u8, (u16, u32));
struct Unit;
enum E { A, B(u8), C { x: i32 } = 4 }
union U { a: u8, b: f32 }

pub unsafe trait Tr<T>: Sized + for<'b> Fn(&'b T) where Self: Clone {
    type Out: Debug = ();
    const K: u8;
    fn required(&self, x: T) -> Self::Out;
    fn provided(self: Box<Self>, mut y: u8) -> u8 { y += 1; y }
}
auto trait Marker {}
trait Alias2 = Clone + Send;

impl<T: Clone> Tr<T> for Unit where T: Copy {
    type Out = ();
    const K: u8 = 0;
    fn required(&self, _x: T) {}
}
impl !Send for Unit {}
unsafe extern "C" {
    pub safe fn abs(x: i32) -> i32;
    unsafe static errno: i32;
    fn printf(fmt: *const u8, ...) -> i32;
    type Opaque;
}
macro_rules! m { ($e:expr) => { $e }; }
m!(1);
macro two($x:ident) { $x }

pub const unsafe extern "C" fn everything<'a, T>(&'a mut self, #[attr] v: T) -> impl Fn() + use<'a, T>
where
    T: 'a,
{
    #![inner]
    || ()
}
