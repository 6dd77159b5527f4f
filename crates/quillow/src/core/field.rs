//! Field names, the values recorded under them and the visitors that read them.
//!
//! A span or an event declares its field names once, in its static [`Metadata`]; the values
//! are borrowed for the duration of one call and handed to the subscriber as a [`ValueSet`].
//! Values of the common scalar and string types are recorded as themselves; anything else is
//! wrapped with [`debug`] or [`display`].
//!
//! [`Metadata`]: crate::Metadata

use core::fmt;
use core::num::{
    NonZeroI128, NonZeroI16, NonZeroI32, NonZeroI64, NonZeroI8, NonZeroIsize, NonZeroU128,
    NonZeroU16, NonZeroU32, NonZeroU64, NonZeroU8, NonZeroUsize, Wrapping,
};
use std::borrow::Cow;

/// One field of a span or an event: its position in the callsite's [`FieldSet`].
///
/// ```
/// use quillow::field::FieldSet;
/// static NAMES: &[&str] = &["a", "r#type"];
/// let fields = FieldSet::new(NAMES);
/// let field = fields.field("type").unwrap();
/// assert_eq!(field.name(), "type");
/// assert_eq!(field.index(), 1);
/// ```
#[derive(Clone, Copy)]
pub struct Field {
    index: usize,
    name: &'static str,
    set: SetKey,
}

impl Field {
    /// The field's name as written, without the `r#` of a raw identifier.
    pub fn name(&self) -> &'static str {
        self.name
    }

    /// The field's position among the callsite's fields.
    pub fn index(&self) -> usize {
        self.index
    }
}

impl PartialEq for Field {
    fn eq(&self, other: &Field) -> bool {
        self.index == other.index && self.set == other.set
    }
}

impl Eq for Field {}

impl fmt::Debug for Field {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str(self.name())
    }
}

impl fmt::Display for Field {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str(self.name())
    }
}

fn strip_raw(name: &str) -> &str {
    name.strip_prefix("r#").unwrap_or(name)
}

/// The field names that a callsite declares, in order.
///
/// ```
/// use quillow::field::FieldSet;
/// static NAMES: &[&str] = &["request.id", "user"];
/// let fields = FieldSet::new(NAMES);
/// assert_eq!(fields.len(), 2);
/// let names: Vec<_> = fields.iter().map(|f| f.name()).collect();
/// assert_eq!(names, ["request.id", "user"]);
/// assert!(fields.field("missing").is_none());
/// ```
#[derive(Clone, Copy)]
pub struct FieldSet {
    names: Names,
}

// The names as `FieldSet::new` takes them, or packed into the metadata's one text by the
// callsite macros (see `Metadata`), so that a callsite's static needs no array of names.
#[derive(Clone, Copy)]
enum Names {
    List(&'static [&'static str]),
    Packed(&'static str),
}

// Which field set a field belongs to: the address and length of its names.
#[derive(Clone, Copy, PartialEq, Eq)]
struct SetKey(usize, usize);

impl FieldSet {
    /// Declares the names.
    pub const fn new(names: &'static [&'static str]) -> FieldSet {
        FieldSet {
            names: Names::List(names),
        }
    }

    // The field set of a callsite's packed metadata text.
    pub(crate) const fn packed(text: &'static str) -> FieldSet {
        FieldSet {
            names: Names::Packed(text),
        }
    }

    /// The field called `name` (a raw identifier matches without its `r#`), if declared.
    pub fn field(&self, name: &str) -> Option<Field> {
        let name = strip_raw(name);
        self.iter().find(|field| field.name() == name)
    }

    /// The field at `index`, if there is one.
    pub fn field_at(&self, index: usize) -> Option<Field> {
        self.iter().nth(index)
    }

    /// Iterates over the fields in declared order.
    pub fn iter(&self) -> impl Iterator<Item = Field> + '_ {
        let set = self.key();
        let names = match self.names {
            Names::List(names) => NameIter::List(names.iter()),
            Names::Packed(text) => NameIter::Packed(packed_names(text)),
        };
        names.enumerate().map(move |(index, name)| Field {
            index,
            name: strip_raw(name),
            set,
        })
    }

    /// The number of declared fields.
    pub fn len(&self) -> usize {
        match self.names {
            Names::List(names) => names.len(),
            Names::Packed(text) => packed_names(text).count(),
        }
    }

    /// True when no field is declared.
    pub fn is_empty(&self) -> bool {
        self.len() == 0
    }

    fn key(&self) -> SetKey {
        match self.names {
            Names::List(names) => SetKey(names.as_ptr() as usize, names.len()),
            Names::Packed(text) => SetKey(text.as_ptr() as usize, text.len()),
        }
    }
}

// The field names of a packed metadata text (see `Metadata`): its names part as one
// `stringify!` of the list writes it, `a, b.c, r#type`, split at the commas. A list written
// with a trailing (or doubled) comma has an empty piece there that declares no field and has
// no value, so empty pieces are skipped; an empty list thus has no names at all.
fn packed_names(text: &'static str) -> PackedNames {
    let names = crate::core::metadata::packed_part(text, crate::core::metadata::PACKED_NAMES);
    names
        .split(',')
        .map(str::trim as fn(&'static str) -> &'static str)
        .filter(is_declared as fn(&&'static str) -> bool)
}

fn is_declared(name: &&'static str) -> bool {
    !name.is_empty()
}

type PackedNames = core::iter::Filter<
    core::iter::Map<core::str::Split<'static, char>, fn(&'static str) -> &'static str>,
    fn(&&'static str) -> bool,
>;

enum NameIter {
    List(core::slice::Iter<'static, &'static str>),
    Packed(PackedNames),
}

impl Iterator for NameIter {
    type Item = &'static str;

    fn next(&mut self) -> Option<&'static str> {
        match self {
            NameIter::List(names) => names.next().copied(),
            NameIter::Packed(names) => names.next(),
        }
    }
}

impl fmt::Debug for FieldSet {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.debug_list().entries(self.iter()).finish()
    }
}

/// The values of one span creation, event or record call, borrowed from the caller and
/// aligned with the callsite's [`FieldSet`]; `None` marks a field without a value.
///
/// ```
/// use quillow::field::{FieldSet, Value, ValueSet, Visit, Field};
/// static NAMES: &[&str] = &["a", "b"];
/// let x = 7u32;
/// let values: [Option<&dyn Value>; 2] = [Some(&x), None];
/// let set = ValueSet::new(FieldSet::new(NAMES), &values);
///
/// struct Names(Vec<String>);
/// impl Visit for Names {
///     fn record_debug(&mut self, field: &Field, value: &dyn std::fmt::Debug) {
///         self.0.push(format!("{}={:?}", field, value));
///     }
/// }
/// let mut seen = Names(Vec::new());
/// set.record(&mut seen);
/// assert_eq!(seen.0, ["a=7"]);
/// ```
pub struct ValueSet<'a> {
    fields: FieldSet,
    values: Values<'a>,
}

// The callsite macros give every declared field a value (a `field::Empty` one records
// nothing), so they pass plain references: an `Option` around each would be one more
// expression per field for the compiler.
#[derive(Clone, Copy)]
enum Values<'a> {
    Optional(&'a [Option<&'a dyn Value>]),
    Present(&'a [&'a dyn Value]),
}

impl<'a> ValueSet<'a> {
    /// Pairs `values` with `fields` by position; extra values are ignored.
    pub fn new(fields: FieldSet, values: &'a [Option<&'a dyn Value>]) -> ValueSet<'a> {
        ValueSet {
            fields,
            values: Values::Optional(values),
        }
    }

    // As `new`, with a value for every field.
    pub(crate) fn present(fields: FieldSet, values: &'a [&'a dyn Value]) -> ValueSet<'a> {
        ValueSet {
            fields,
            values: Values::Present(values),
        }
    }

    /// The field names these values belong to.
    pub fn fields(&self) -> &FieldSet {
        &self.fields
    }

    /// Hands every present value to `visitor`, in declared order.
    pub fn record(&self, visitor: &mut dyn Visit) {
        match self.values {
            Values::Optional(values) => {
                for (field, value) in self.fields.iter().zip(values) {
                    if let Some(value) = value {
                        value.record(&field, visitor);
                    }
                }
            }
            Values::Present(values) => {
                for (field, value) in self.fields.iter().zip(values) {
                    value.record(&field, visitor);
                }
            }
        }
    }

    /// True when `field` has a value here.
    pub fn contains(&self, field: &Field) -> bool {
        field.set == self.fields.key()
            && match self.values {
                Values::Optional(values) => matches!(values.get(field.index), Some(Some(_))),
                Values::Present(values) => field.index < values.len(),
            }
    }

    /// True when no field has a value.
    pub fn is_empty(&self) -> bool {
        match self.values {
            Values::Optional(values) => values.iter().all(Option::is_none),
            Values::Present(values) => values.is_empty(),
        }
    }
}

impl fmt::Debug for ValueSet<'_> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        struct Entries<'a, 'b>(fmt::DebugMap<'a, 'b>);
        impl Visit for Entries<'_, '_> {
            fn record_debug(&mut self, field: &Field, value: &dyn fmt::Debug) {
                self.0.entry(&field.name(), value);
            }
        }
        let mut entries = Entries(f.debug_map());
        self.record(&mut entries);
        entries.0.finish()
    }
}

/// Receives recorded values, one call per field, by the value's kind.
///
/// Only `record_debug` is required; every other method falls back to it, so a visitor can
/// handle the kinds it cares about and print the rest.
///
/// ```
/// use quillow::field::{Field, Visit};
/// use std::fmt;
///
/// #[derive(Default)]
/// struct Sum(u64);
/// impl Visit for Sum {
///     fn record_u64(&mut self, _: &Field, value: u64) {
///         self.0 += value;
///     }
///     fn record_debug(&mut self, _: &Field, _: &dyn fmt::Debug) {}
/// }
/// ```
pub trait Visit {
    /// A signed integer up to 64 bits.
    fn record_i64(&mut self, field: &Field, value: i64) {
        self.record_debug(field, &value)
    }
    /// An unsigned integer up to 64 bits.
    fn record_u64(&mut self, field: &Field, value: u64) {
        self.record_debug(field, &value)
    }
    /// A signed 128-bit integer.
    fn record_i128(&mut self, field: &Field, value: i128) {
        self.record_debug(field, &value)
    }
    /// An unsigned 128-bit integer.
    fn record_u128(&mut self, field: &Field, value: u128) {
        self.record_debug(field, &value)
    }
    /// A floating-point number.
    fn record_f64(&mut self, field: &Field, value: f64) {
        self.record_debug(field, &value)
    }
    /// A boolean.
    fn record_bool(&mut self, field: &Field, value: bool) {
        self.record_debug(field, &value)
    }
    /// A string.
    fn record_str(&mut self, field: &Field, value: &str) {
        self.record_debug(field, &value)
    }
    /// An error; the fallback prints it with `Display`.
    fn record_error(&mut self, field: &Field, value: &(dyn std::error::Error + 'static)) {
        self.record_debug(field, &DisplayValue(value))
    }
    /// Any value, printed with `Debug` (values wrapped by [`display`] print with `Display`).
    fn record_debug(&mut self, field: &Field, value: &dyn fmt::Debug);
}

/// A value that can be recorded as a field.
///
/// ```
/// use quillow::field::{Field, Value, Visit};
///
/// struct Celsius(f64);
/// impl Value for Celsius {
///     fn record(&self, field: &Field, visitor: &mut dyn Visit) {
///         visitor.record_f64(field, self.0)
///     }
/// }
/// ```
pub trait Value {
    /// Hands the value to `visitor` under `field`.
    fn record(&self, field: &Field, visitor: &mut dyn Visit);
}

macro_rules! value_as {
    ($method:ident, $as:ty, $($t:ty),+) => {
        $(
            impl Value for $t {
                fn record(&self, field: &Field, visitor: &mut dyn Visit) {
                    visitor.$method(field, *self as $as)
                }
            }
        )+
    };
}

value_as!(record_i64, i64, i8, i16, i32, i64, isize);
value_as!(record_u64, u64, u8, u16, u32, u64, usize);
value_as!(record_i128, i128, i128);
value_as!(record_u128, u128, u128);
value_as!(record_f64, f64, f32, f64);
value_as!(record_bool, bool, bool);

macro_rules! nonzero_as {
    ($method:ident, $as:ty, $($t:ty),+) => {
        $(
            impl Value for $t {
                fn record(&self, field: &Field, visitor: &mut dyn Visit) {
                    visitor.$method(field, self.get() as $as)
                }
            }
        )+
    };
}

nonzero_as!(
    record_i64,
    i64,
    NonZeroI8,
    NonZeroI16,
    NonZeroI32,
    NonZeroI64,
    NonZeroIsize
);
nonzero_as!(
    record_u64,
    u64,
    NonZeroU8,
    NonZeroU16,
    NonZeroU32,
    NonZeroU64,
    NonZeroUsize
);
nonzero_as!(record_i128, i128, NonZeroI128);
nonzero_as!(record_u128, u128, NonZeroU128);

impl Value for str {
    fn record(&self, field: &Field, visitor: &mut dyn Visit) {
        visitor.record_str(field, self)
    }
}

impl Value for String {
    fn record(&self, field: &Field, visitor: &mut dyn Visit) {
        visitor.record_str(field, self)
    }
}

impl Value for Cow<'_, str> {
    fn record(&self, field: &Field, visitor: &mut dyn Visit) {
        visitor.record_str(field, self)
    }
}

// `char` is not a native kind of the visitor; it prints as itself, quoted.
impl Value for char {
    fn record(&self, field: &Field, visitor: &mut dyn Visit) {
        visitor.record_debug(field, self)
    }
}

impl<T: Value> Value for Wrapping<T> {
    fn record(&self, field: &Field, visitor: &mut dyn Visit) {
        self.0.record(field, visitor)
    }
}

impl<T: Value + ?Sized> Value for &T {
    fn record(&self, field: &Field, visitor: &mut dyn Visit) {
        (**self).record(field, visitor)
    }
}

impl<T: Value + ?Sized> Value for &mut T {
    fn record(&self, field: &Field, visitor: &mut dyn Visit) {
        (**self).record(field, visitor)
    }
}

impl<T: Value + ?Sized> Value for Box<T> {
    fn record(&self, field: &Field, visitor: &mut dyn Visit) {
        (**self).record(field, visitor)
    }
}

/// `None` records nothing, as if the field had no value.
impl<T: Value> Value for Option<T> {
    fn record(&self, field: &Field, visitor: &mut dyn Visit) {
        if let Some(value) = self {
            value.record(field, visitor)
        }
    }
}

impl Value for dyn std::error::Error + 'static {
    fn record(&self, field: &Field, visitor: &mut dyn Visit) {
        visitor.record_error(field, self)
    }
}

impl Value for dyn std::error::Error + Send + Sync + 'static {
    fn record(&self, field: &Field, visitor: &mut dyn Visit) {
        visitor.record_error(field, self)
    }
}

impl Value for fmt::Arguments<'_> {
    fn record(&self, field: &Field, visitor: &mut dyn Visit) {
        visitor.record_debug(field, &DisplayValue(self))
    }
}

/// The value of a field declared without one; recording it records nothing, and a later
/// [`Span::record`](crate::Span::record) can fill it in.
///
/// ```
/// let span = quillow::span!(quillow::Level::INFO, "work", result = quillow::field::Empty);
/// span.record("result", 42);
/// ```
#[derive(Clone, Copy, Debug, PartialEq, Eq)]
pub struct Empty;

impl Value for Empty {
    fn record(&self, _: &Field, _: &mut dyn Visit) {}
}

/// A value recorded with its `Debug` formatting; made by [`debug`].
#[derive(Clone, Copy)]
pub struct DebugValue<T>(pub T);

impl<T: fmt::Debug> Value for DebugValue<T> {
    fn record(&self, field: &Field, visitor: &mut dyn Visit) {
        visitor.record_debug(field, &self.0)
    }
}

impl<T: fmt::Debug> fmt::Debug for DebugValue<T> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        self.0.fmt(f)
    }
}

/// A value recorded with its `Display` formatting; made by [`display`]. Its `Debug` prints
/// the `Display` form, so visitors that print with `Debug` show it unquoted.
#[derive(Clone, Copy)]
pub struct DisplayValue<T>(pub T);

impl<T: fmt::Display> Value for DisplayValue<T> {
    fn record(&self, field: &Field, visitor: &mut dyn Visit) {
        visitor.record_debug(field, self)
    }
}

impl<T: fmt::Display> fmt::Debug for DisplayValue<T> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        self.0.fmt(f)
    }
}

impl<T: fmt::Display> fmt::Display for DisplayValue<T> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        self.0.fmt(f)
    }
}

/// Records `value` with its `Debug` formatting (the `?` sigil of the macros).
///
/// The bound is checked where the result is recorded, so that a value without `Debug` is
/// reported once, not here and there again.
///
/// ```
/// #[derive(Debug)]
/// struct Point { x: i32 }
/// let p = Point { x: 1 };
/// let span = quillow::span!(quillow::Level::INFO, "draw", p = quillow::field::debug(&p));
/// # drop(span);
/// assert_eq!(p.x, 1); // still ours: fields borrow
/// ```
pub fn debug<T>(value: T) -> DebugValue<T> {
    DebugValue(value)
}

/// Records `value` with its `Display` formatting (the `%` sigil of the macros); the bound is
/// checked where the result is recorded, as for [`debug`].
///
/// ```
/// let path = std::path::Path::new("/tmp");
/// quillow::event!(quillow::Level::INFO, path = quillow::field::display(path.display()));
/// ```
pub fn display<T>(value: T) -> DisplayValue<T> {
    DisplayValue(value)
}
