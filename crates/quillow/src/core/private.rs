//! What the attribute's expansion and the callsite macros call besides the documented items:
//! helpers that would otherwise be written out in every instrumented function or callsite,
//! each one more thing for the compiler to expand and check. Not part of the API.

// The static of every `span!` and `event!`.
pub use crate::core::callsite::Site;

use crate::core::field::DebugValue;
use crate::core::span::Id;
use crate::core::span::Span;

/// Runs the body of an instrumented function, given as a closure, once. Taking an `FnOnce`
/// makes the compiler check the closure as one: a body that returns a borrow taken through a
/// `&mut` parameter would not compile as an `FnMut`.
pub fn call_once<R, F: FnOnce() -> R>(f: F) -> R {
    f()
}

/// A value of any type, for the `if false { return fake_return::<T>(); }` through which the
/// expansion states the function's return type. It is never called.
pub fn fake_return<R>() -> R {
    unreachable!("the fake return of an instrumented function is never taken")
}

/// What `parent` takes: the kinds the documentation lists (`None`, `&Span`, `Span`, `Id`,
/// `Option<Id>`), read through a reference. Compilers that read `#[diagnostic]` attributes (1.78
/// and later, as the build script finds) say so when another type is given.
#[cfg_attr(
    quillow_diagnostic_namespace,
    diagnostic::on_unimplemented(
        message = "`parent` takes a span, a span id, an `Option` of a span id or `None`, not `{Self}`",
        label = "not a span, a span id or an `Option` of one",
        note = "`parent = None` makes a root span; `parent = &span`, `parent = span.id()` or `parent = id` a child of that span"
    )
)]
pub trait AsParent {
    /// The parent's id; `None` for a root span.
    fn parent_id(&self) -> Option<Id>;
}

impl AsParent for Span {
    fn parent_id(&self) -> Option<Id> {
        self.id()
    }
}

impl AsParent for Id {
    fn parent_id(&self) -> Option<Id> {
        Some(self.clone())
    }
}

impl AsParent for Option<Id> {
    fn parent_id(&self) -> Option<Id> {
        self.clone()
    }
}

impl<T: AsParent + ?Sized> AsParent for &T {
    fn parent_id(&self) -> Option<Id> {
        (**self).parent_id()
    }
}

/// The id of the `parent` of an instrumented function, which the expansion borrows: the
/// expression is often a parameter that the span records as a field too, or that the body goes on
/// using. The bound is stated on the argument, which the expansion writes with the expression's
/// span, so that a value of another type is reported at the expression.
pub fn parent_id<T: AsParent + ?Sized>(parent: &T) -> Option<Id> {
    parent.parent_id()
}

/// The name of a parameter's type, recorded in place of its value when the type is nested too
/// deep for the compiler to check `Debug` of it within its recursion limit: unlike a recording
/// trait, this asks nothing of the type.
pub fn type_name_of<T: ?Sized>(_: &T) -> &'static str {
    core::any::type_name::<T>()
}

/// A parameter recorded with `Debug`. The bound is stated here, on the argument that the
/// expansion writes with the parameter's own span, so that a type without `Debug` is reported at
/// the parameter. The value is handed on as a `dyn Debug`, whose recording asks nothing more of
/// the type: the compiler would otherwise report it a second time inside the callsite macro, at
/// the attribute. A reference to the reference makes that work for unsized types too.
pub fn debug_param<'a, T: ?Sized + core::fmt::Debug>(
    value: &'a &'a T,
) -> DebugValue<&'a dyn core::fmt::Debug> {
    DebugValue(value)
}
