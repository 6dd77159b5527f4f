//! What the attribute's expansion calls besides the documented macros: helpers that would
//! otherwise be items defined inside every instrumented function, each one more item for the
//! compiler to check per function. Not part of the API.

/// Runs the body of an instrumented function, given as a closure, once. Taking an `FnOnce`
/// makes the compiler check the closure as one: a body that returns a borrow taken through a
/// `&mut` parameter would not compile as an `FnMut`.
#[inline(always)]
pub fn call_once<R, F: FnOnce() -> R>(f: F) -> R {
    f()
}

/// A value of any type, for the `if false { return fake_return::<T>(); }` through which the
/// expansion states the function's return type. It is never called.
pub fn fake_return<R>() -> R {
    unreachable!("the fake return of an instrumented function is never taken")
}
