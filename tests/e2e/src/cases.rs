// Annotated functions that between them hold every kind of token the compiler hands a macro.
// This file is compiled twice (see lib.rs); keep every result a plain value so that the two
// copies can be compared. No inner attributes here: the plain copy is `include!`d.

use quillow::instrument;

/// A doc comment, which reaches the macro as a `#[doc = "..."]` attribute.
#[instrument]
pub fn literals() -> String {
    let raw = r#"raw "quoted" \n"#;
    let raw_deep = r###"a "## b"###;
    let bytes = b"bytes\x00\xff";
    let raw_bytes = br#"raw\bytes"#;
    let byte = b'\'';
    let chars = ['a', '\u{1F980}', '\'', '\\', '"'];
    let escaped = "tab\tnew\nline \"quote\" \u{e9} \
                   continued";
    let ints = (
        0x1F_u8,
        0o17i16,
        0b1010_1010u8,
        1_000_000usize,
        -7i64,
        u128::MAX,
    );
    let floats = (1.5e-3f64, 2f32, 1e10, 0.1 + 0.2);
    format!(
        "{raw}|{raw_deep}|{bytes:?}|{raw_bytes:?}|{byte}|{chars:?}|{escaped}|{ints:?}|{floats:?}"
    )
}

#[quillow::instrument]
pub fn lifetimes_and_labels<'a, 'b: 'a>(words: &'a [&'b str]) -> (usize, &'a str) {
    let mut count = 0;
    let mut longest: &'a str = "";
    'outer: for (i, w) in words.iter().enumerate() {
        'inner: loop {
            if w.is_empty() {
                continue 'outer;
            }
            if i > 10 {
                break 'outer;
            }
            break 'inner;
        }
        if w.len() > longest.len() {
            longest = w;
        }
        count += 1;
    }
    (count, longest)
}

/// Nested groups of every delimiter, joint operators and raw identifiers.
#[instrument(level = "debug", fields(r#type = 1))]
pub fn nesting(r#type: u32) -> String {
    let r#match = [[(r#type, {
        let v = vec![[1u8; 2]; 3];
        v.iter()
            .map(|row| row.iter().map(|&x| x as u32).sum::<u32>())
            .sum::<u32>()
    })]];
    let ops = (
        r#type << 2 >> 1,
        r#type != 3 && r#type >= 1 || r#type <= 0,
        1..=3,
        ..2,
    );
    let mut x = r#type;
    x += 1;
    x -= 1;
    x *= 2;
    x /= 2;
    x %= 100;
    x ^= 0;
    x |= 0;
    x &= !0;
    x <<= 1;
    x >>= 1;
    let path = ::std::string::String::from("p");
    let closure = |a: u32| -> u32 { a + 1 };
    format!("{:?}|{:?}|{x}|{path}|{}", r#match, ops, closure(x))
}

pub trait Shape {
    fn area(&self) -> f64;
}

#[derive(Debug)]
pub struct Square(pub f64);

impl Shape for Square {
    #[instrument(skip(self))]
    fn area(&self) -> f64 {
        self.0 * self.0
    }
}

impl Square {
    /// Generic parameters, bounds, a where clause and `Self`.
    #[instrument]
    pub fn scaled<T>(&self, by: T) -> Self
    where
        T: Into<f64> + Copy + std::fmt::Debug,
    {
        Self(self.0 * by.into())
    }
}

#[instrument(err)]
pub fn parse_sum(a: &str, b: &str) -> Result<i64, std::num::ParseIntError> {
    Ok(a.parse::<i64>()? + b.parse::<i64>()?)
}

#[instrument]
pub fn patterns((a, b): (i32, i32), [c, .., d]: [u8; 4], Square(side): Square) -> String {
    let v = match (a, b) {
        (0, _) | (_, 0) => "zero",
        (x, y) if x == y => "same",
        (1..=9, i32::MIN..=-1) => "mixed",
        _ => "other",
    };
    format!("{v}|{c}|{d}|{side}")
}

#[instrument]
pub fn where_it_is() -> (u32, u32) {
    (line!(), column!())
}

#[instrument]
pub async fn async_double(x: u32) -> u32 {
    async { x * 2 }.await
}

#[instrument]
pub unsafe fn read_unsafe(p: *const u32) -> u32 {
    *p
}

#[instrument]
pub fn generic_const<const N: usize>(items: [u8; N]) -> usize {
    items.len() + N
}

// A function made by `macro_rules!`: its parameter types reach the macro as captured `$t:ty`
// fragments, in groups without delimiters.
macro_rules! make_adder {
    ($name:ident, $t:ty, $e:expr) => {
        #[instrument]
        pub fn $name(a: $t, b: $t) -> $t {
            a + b + $e
        }
    };
}

make_adder!(add_u8, u8, 1);
make_adder!(add_f32, f32, 0.5 * 2.0);
make_adder!(add_i64, i64, -1 - 1);

// A negative number captured as `$l:literal` reaches the macro as `-` and `1` in a group
// without delimiters.
macro_rules! make_literal_pair {
    ($name:ident, $a:literal, $b:literal) => {
        #[instrument]
        pub fn $name() -> (i32, f64) {
            ($a, $b)
        }
    };
}

make_literal_pair!(sub_literal, -1, -2.5);

/// Parameters under `cfg`, one whose condition is off and one whose condition is on: the
/// compiler removes the first only after the macro has run.
#[instrument]
pub fn conditional_params(
    #[cfg(any())] removed: u8,
    #[cfg(any(unix, not(unix)))] kept: u8,
    other: u8,
) -> u8 {
    kept + other
}

#[derive(Debug)]
pub struct Counter(pub u8);

// A method made by `macro_rules!` whose receiver is written `&$s`: the `&` comes from the
// macro's body, `self` from the caller.
macro_rules! make_getter {
    ($s:ident, $name:ident) => {
        impl Counter {
            #[instrument]
            pub fn $name(&$s) -> u8 {
                $s.0
            }
        }
    };
}

make_getter!(self, get);

/// A function returning a future built by an async block, which borrows nothing.
#[instrument]
#[allow(clippy::manual_async_fn)]
pub fn ready_later() -> impl std::future::Future<Output = u32> {
    async { 11 }
}

/// Parameters whose names begin with an underscore are recorded like any other; the span's use
/// of them is the attribute's, not the body's (lib.rs denies clippy's lint about such uses).
#[instrument]
pub fn underscored(_unused: u8, used: u8) -> u8 {
    used
}

#[instrument]
pub async fn underscored_later(_unused: u8, used: u8) -> u8 {
    used
}

/// A function that never returns, with `ret`: there is no value to record, and clippy must find
/// no diverging sub-expression in what the attribute writes.
#[instrument(ret)]
pub fn never_returns_with_ret(code: i32) -> ! {
    std::process::exit(code)
}

/// An `allow` of the user's holds in the body: nothing the attribute writes sets a lint level
/// around it. (The layout is the point: clippy reports this `else` unless allowed.)
#[instrument]
#[rustfmt::skip]
#[allow(clippy::suspicious_else_formatting)]
pub fn odd_else(x: u8) -> u8 {
    if x > 1 {
        1
    } else

    {
        2
    }
}

/// A `Copy` and `Ord` type whose `clone` and `partial_cmp` are the canonical ones that clippy
/// asks for: instrumented, they must not be reported as anything else.
#[derive(Copy, PartialEq, Eq, Debug)]
pub struct Canonical(pub u8);

impl Clone for Canonical {
    #[instrument]
    fn clone(&self) -> Self {
        *self
    }
}

impl PartialOrd for Canonical {
    #[instrument]
    fn partial_cmp(&self, other: &Self) -> Option<std::cmp::Ordering> {
        Some(self.cmp(other))
    }
}

impl Ord for Canonical {
    fn cmp(&self, other: &Self) -> std::cmp::Ordering {
        self.0.cmp(&other.0)
    }
}

/// A trait whose method returns a type that happens to be the implementing one: clippy's
/// `use_self` leaves the impl's signature alone, which must write the trait's type, and must find
/// nothing inside the instrumented body either.
pub trait MakeCanonical {
    fn make(n: u8) -> Canonical;
}

#[warn(clippy::use_self)]
impl MakeCanonical for Canonical {
    #[instrument]
    fn make(n: u8) -> Canonical {
        Self(n)
    }
}

/// A function that only states a bound: clippy does not report the unused type parameter of a
/// function whose body is empty (an exported one it leaves alone anyway).
#[instrument]
fn bound_check<T: AsRef<str>>() {}

// The same, written by `macro_rules!`, whose tokens are of that macro's expansion.
macro_rules! bound_check_of {
    ($t:ty) => {
        #[instrument]
        fn bound_check_of_macro<T: AsRef<$t>>() {}
    };
}

bound_check_of!(str);

pub fn checks_a_bound() {
    bound_check::<String>();
    bound_check_of_macro::<String>();
}
