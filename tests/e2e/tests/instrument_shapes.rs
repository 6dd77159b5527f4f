// Function shapes that the attribute must carry through unchanged: generics, lifetimes, where
// clauses, `impl Trait`, `unsafe` and `extern "C"`, raw identifiers, doc comments and inner
// attributes, trait methods, and functions that `macro_rules!` writes.

// An inner attribute dropped or moved by the attribute would let this lint fire below.
#![deny(unused_variables, unused_mut)]

mod support;

use quillow::instrument;
use std::fmt::Debug;
use support::{block_on, field_names, is_formatted, record, spans_named};

#[instrument]
fn largest<T: PartialOrd + Copy + Debug, const N: usize>(items: [T; N]) -> Option<T> {
    let mut best: Option<T> = None;
    for item in items {
        if best.map_or(true, |b| item > b) {
            best = Some(item);
        }
    }
    best
}

#[instrument]
fn longest<'a, 'b: 'a>(a: &'a str, b: &'b str) -> &'a str {
    if b.len() > a.len() {
        b
    } else {
        a
    }
}

#[instrument(skip(items))]
fn total<I>(items: I, start: u64) -> u64
where
    I: IntoIterator<Item = u64>,
    I::IntoIter: Clone,
{
    items.into_iter().fold(start, |a, b| a + b)
}

#[allow(clippy::let_and_return)]
#[instrument]
fn empty_where() -> u8
where
{
    let v = 3;
    v
}

#[instrument]
fn evens(limit: u32) -> impl Iterator<Item = u32> + Clone {
    (0..limit).filter(|n| n % 2 == 0)
}

type Step = Box<dyn Fn(u8) -> u8>;

#[instrument]
fn nested_impl(flag: bool) -> Result<(impl Debug, Step), impl Debug> {
    if flag {
        Ok(("ok", Box::new(|x: u8| x + 1) as Step))
    } else {
        Err(5u8)
    }
}

#[instrument]
fn shown(value: impl Debug + Clone) -> String {
    format!("{:?}", value)
}

#[test]
fn generics_lifetimes_where_clauses_and_impl_trait() {
    let (values, recorder) = record(|| {
        (
            largest([3, 9, 2]),
            longest("ab", "abc").to_string(),
            total(vec![1, 2, 3], 10),
            empty_where(),
            evens(7).collect::<Vec<_>>(),
            nested_impl(true).map(|(d, f)| (format!("{:?}", d), f(1))),
            format!("{:?}", nested_impl(false).err()),
            shown([1u8]),
        )
    });
    assert_eq!(values.0, Some(9));
    assert_eq!(values.1, "abc");
    assert_eq!(values.2, 16);
    assert_eq!(values.3, 3);
    assert_eq!(values.4, [0, 2, 4, 6]);
    assert_eq!(values.5.ok(), Some(("\"ok\"".to_string(), 2)));
    assert_eq!(values.6, "Some(5)");
    assert_eq!(values.7, "[1]");
    recorder.span("largest").assert_field("items", "[3, 9, 2]");
    recorder
        .span("longest")
        .assert_field("a", "ab")
        .assert_field("b", "abc");
    assert_eq!(field_names(&recorder.span("total")), ["start"]);
    recorder.span("empty_where").assert_entered(1);
    recorder.span("shown").assert_field("value", "[1]");
    // The span of a function that returns an iterator covers making it, not using it.
    recorder.span("evens").assert_entered(1).assert_closed();
}

#[instrument]
unsafe fn read_raw(pointer: *const u32) -> u32 {
    *pointer
}

#[instrument(ret)]
unsafe fn read_raw_in_closure(pointer: *const u32) -> u32 {
    *pointer + 1
}

#[instrument]
extern "C" fn c_add(a: i32, b: i32) -> i32 {
    a.wrapping_add(b)
}

/// # Safety
///
/// `pointer` must be valid for reading a byte.
#[instrument]
pub unsafe extern "C" fn c_unsafe(pointer: *const u8) -> u8 {
    *pointer
}

#[instrument]
fn r#type(r#in: u8) -> u8 {
    r#in * 2
}

#[test]
fn unsafe_extern_and_raw_identifier_functions() {
    let value = 41u32;
    let byte = 7u8;
    let c: extern "C" fn(i32, i32) -> i32 = c_add;
    let (results, recorder) = record(|| unsafe {
        (
            read_raw(&value),
            read_raw_in_closure(&value),
            c(1, 2),
            c_unsafe(&byte),
            r#type(4),
        )
    });
    assert_eq!(results, (41, 42, 3, 7, 8));
    for name in ["read_raw", "read_raw_in_closure", "c_add", "c_unsafe"] {
        recorder.span(name).assert_entered(1);
    }
    recorder
        .span("c_add")
        .assert_field("a", 1)
        .assert_field("b", 2);
    assert!(is_formatted(
        recorder.span("read_raw").field("pointer").unwrap()
    ));
    // The default span name is the name as written, raw prefix included.
    let raw = recorder.span("r#type");
    assert_eq!(raw.fields.len(), 1);
    assert_eq!(raw.fields[0].1, quillow::testing::FieldValue::from(4));
}

/// Doubles its argument.
///
/// The doc comment and the attributes around the instrumented function stay on it, and the
/// inner attribute covers the whole function: the skipped parameter is used nowhere.
#[instrument(skip(spare))]
#[inline]
#[must_use]
fn documented(x: u8, spare: u8) -> u8 {
    #![allow(unused_variables, unused_mut)]
    let mut unused = 1;
    x * 2
}

/// The same in an `async fn`, whose body becomes the future's: the inner attribute still covers
/// the whole function.
#[instrument(skip(spare))]
async fn documented_async(x: u8, spare: u8) -> u8 {
    #![allow(unused_variables, unused_mut)]
    let mut unused = 1;
    x * 2
}

#[test]
fn doc_comments_and_inner_attributes() {
    let (v, recorder) = record(|| documented(21, 0));
    assert_eq!(v, 42);
    recorder.span("documented").assert_field("x", 21);
    let ((v, _), recorder) = record(|| block_on(documented_async(21, 0)));
    assert_eq!(v, 42);
    recorder.span("documented_async").assert_field("x", 21);
}

pub trait Shape: Debug {
    fn area(&self) -> f64;
    fn scale(&mut self, by: f64);
    fn describe(self: Box<Self>) -> String;
    fn unit() -> Self
    where
        Self: Sized;
}

#[derive(Debug)]
pub struct Square(f64);

impl Shape for Square {
    #[instrument(fields(kind = std::any::type_name::<Self>()))]
    fn area(&self) -> f64 {
        self.0 * self.0
    }

    #[instrument(skip(self), fields(before = self.0))]
    fn scale(&mut self, by: f64) {
        self.0 *= by;
    }

    #[instrument]
    fn describe(self: Box<Self>) -> String {
        format!("square of {}", self.0)
    }

    #[instrument]
    fn unit() -> Self {
        Square(1.0)
    }
}

#[test]
fn trait_methods_with_every_receiver() {
    let ((area, text), recorder) = record(|| {
        let mut s = Square::unit();
        s.scale(3.0);
        let area = s.area();
        let shape: Box<dyn Shape> = Box::new(s);
        (area, shape.describe())
    });
    assert_eq!(area, 9.0);
    assert_eq!(text, "square of 3");
    recorder
        .span("area")
        .assert_field("self", "Square(3.0)")
        .assert_field("kind", std::any::type_name::<Square>());
    recorder
        .span("scale")
        .assert_field("before", 1.0)
        .assert_field("by", 3.0)
        .assert_no_field("self");
    recorder
        .span("describe")
        .assert_field("self", "Square(3.0)");
    assert!(recorder.span("unit").fields.is_empty());
}

macro_rules! adder {
    ($name:ident, $t:ty) => {
        #[instrument]
        fn $name(a: $t, b: $t) -> $t {
            a + b
        }
    };
}

adder!(add_u8, u8);
adder!(add_f64, f64);

macro_rules! literal_types {
    ($($name:ident => $value:expr),*) => {
        $(
            #[instrument(name = "made by a macro", fields(which = stringify!($name)))]
            fn $name(n: u32) -> u32 {
                n + $value
            }
        )*
    };
}

literal_types!(plus_one => 1, plus_two => 2);

// Pieces of the function handed over as captured fragments, each of which arrives in an
// invisible group: the name, a parameter pattern, the return type and the block. (Captured
// attributes, visibilities and paths are in the compile case `macro_fragments`.)
macro_rules! from_fragments {
    (fn $name:ident($arg:pat) -> $ret:ty $body:block) => {
        #[instrument(ret)]
        fn $name($arg: u8) -> $ret $body
    };
}

from_fragments! {
    fn count_to(limit) -> impl Iterator<Item = u8> + std::fmt::Debug {
        0..limit
    }
}

from_fragments! {
    fn doubled(n) -> u16 {
        n as u16 * 2
    }
}

#[test]
fn functions_made_of_captured_fragments() {
    let (values, recorder) = record(|| (count_to(3).collect::<Vec<_>>(), doubled(21)));
    assert_eq!(values, (vec![0, 1, 2], 42));
    recorder.event(0).assert_field("return", "0..3");
    recorder.event(1).assert_field("return", "42");
    recorder.span("count_to").assert_entered(1);
    recorder.span("doubled").assert_entered(1);
}

#[test]
fn functions_written_by_macro_rules() {
    let (values, recorder) =
        record(|| (add_u8(2, 3), add_f64(0.5, 0.25), plus_one(1), plus_two(1)));
    assert_eq!(values, (5, 0.75, 2, 3));
    // A type handed through `$t:ty` arrives wrapped in an invisible group, so the attribute
    // cannot read its name and formats the value.
    let add = recorder.span("add_u8");
    add.assert_field("a", "2").assert_field("b", "3");
    assert!(is_formatted(add.field("a").unwrap()));
    recorder.span("add_f64").assert_field("a", "0.5");
    // Types written in the macro's own text are read as usual.
    let made: Vec<_> = spans_named(&recorder, "made by a macro");
    assert_eq!(made.len(), 2);
    made[0]
        .assert_field("n", 1)
        .assert_field("which", "plus_one");
    made[1].assert_field("which", "plus_two");
}

mod nested {
    pub mod deeper {
        #[quillow::instrument(ret)]
        pub fn by_path(x: i8) -> i8 {
            -x
        }
    }
}

#[test]
fn the_attribute_by_its_full_path_in_a_nested_module() {
    let (v, recorder) = record(|| nested::deeper::by_path(3));
    assert_eq!(v, -3);
    recorder
        .span("by_path")
        .assert_target(concat!(module_path!(), "::nested::deeper"));
    recorder.event(0).assert_field("return", "-3");
}

#[derive(Debug, Clone)]
pub struct Holder<T> {
    value: T,
}

impl<T: Debug + Clone> Holder<T> {
    #[instrument(ret)]
    fn get(&self) -> T {
        self.value.clone()
    }

    #[instrument]
    fn into_inner(mut self, replace: Option<T>) -> T {
        if let Some(v) = replace {
            self.value = v;
        }
        self.value
    }
}

#[instrument]
fn depth(n: u32) -> u32 {
    if n == 0 {
        0
    } else {
        depth(n - 1) + 1
    }
}

#[test]
fn generic_methods_by_value_receivers_and_recursion() {
    let (values, recorder) = record(|| {
        let h = Holder { value: "v" };
        (h.get(), h.into_inner(Some("w")), depth(3))
    });
    assert_eq!(values, ("v", "w", 3));
    recorder
        .span("get")
        .assert_field("self", "Holder { value: \"v\" }");
    recorder
        .span("into_inner")
        .assert_field("replace", "Some(\"w\")");
    recorder.event(0).assert_field("return", "\"v\"");
    let parents: Vec<Option<String>> = spans_named(&recorder, "depth")
        .into_iter()
        .map(|s| s.parent)
        .collect();
    let depth = Some("depth".to_string());
    assert_eq!(parents, [None, depth.clone(), depth.clone(), depth]);
}

// A parameter taken by value whose `Copy` field the body resets before the parameter drops: the
// reset must reach the parameter itself, with the body run inside the closure of `err`/`ret` too.
// Inside that closure rustc takes the reset for a store nobody reads (it does not count the
// parameter's `Drop`), the one warning such a body gets from the attribute.
#[allow(unused_assignments)]
mod whole_parameters {
    use quillow::instrument;
    use std::cell::Cell;

    thread_local! {
        static DROPPED_WITH: Cell<Option<usize>> = const { Cell::new(None) };
    }

    pub struct Guard {
        pub n: usize,
    }

    impl Drop for Guard {
        fn drop(&mut self) {
            DROPPED_WITH.with(|d| d.set(Some(self.n)));
        }
    }

    impl Guard {
        #[instrument(skip_all, ret)]
        pub fn release_self(mut self) -> usize {
            let n = self.n;
            self.n = 0;
            n
        }
    }

    #[instrument(skip_all, ret)]
    pub fn release(mut g: Guard) -> usize {
        let n = g.n;
        g.n = 0;
        n
    }

    #[instrument(skip_all, err)]
    pub fn release_or_fail(mut g: Guard) -> Result<usize, String> {
        let n = g.n;
        g.n = 0;
        Ok(n)
    }

    #[instrument(skip_all, err, ret)]
    pub fn release_pair((mut g, tag): (Guard, u8)) -> Result<usize, String> {
        let n = g.n + tag as usize;
        g.n = 0;
        Ok(n)
    }

    pub fn dropped_with(f: fn() -> usize) -> (usize, Option<usize>) {
        DROPPED_WITH.with(|d| d.set(None));
        let returned = f();
        (returned, DROPPED_WITH.with(|d| d.get()))
    }
}

#[test]
fn a_field_the_body_assigns_reaches_the_parameter_itself() {
    use whole_parameters::*;
    type Case = (&'static str, fn() -> usize);
    let cases: [Case; 4] = [
        ("ret", || release(Guard { n: 5 })),
        ("ret, self", || Guard { n: 5 }.release_self()),
        ("err", || release_or_fail(Guard { n: 5 }).unwrap()),
        ("err, ret, pattern", || {
            release_pair((Guard { n: 4 }, 1)).unwrap()
        }),
    ];
    for (case, f) in cases {
        assert_eq!(dropped_with(f), (5, Some(0)), "{}", case);
    }
}
