//! Recorded field values and the visitor that makes them.

use crate::core::field::{Field, Visit};
use std::fmt;

/// A recorded field value.
///
/// Integers compare equal across their widths and signedness (`U64(1) == I64(1)`); strings
/// and formatted values compare by text, so `%x` and `?x` fields are checked against the
/// text they printed. A NaN equals NaN, so that a field recorded as NaN can be checked. A
/// failed [`assert_field`](crate::testing::SpanRecord::assert_field) names the kinds of the
/// two values when they differ, since the text `42` and the integer 42 print alike.
///
/// ```
/// use quillow::testing::FieldValue;
/// assert_eq!(FieldValue::U64(3), FieldValue::from(3));
/// assert_eq!(FieldValue::Debug("[1]".into()), FieldValue::from("[1]"));
/// assert_ne!(FieldValue::from("3"), FieldValue::from(3));
/// assert_eq!(FieldValue::F64(f64::NAN), FieldValue::from(f64::NAN));
/// assert_ne!(FieldValue::F64(f64::NAN), FieldValue::from(1.0));
/// assert_eq!(FieldValue::from("a").to_string(), "\"a\"");
/// ```
#[derive(Clone, Debug)]
pub enum FieldValue {
    /// A boolean.
    Bool(bool),
    /// A signed integer.
    I64(i64),
    /// An unsigned integer.
    U64(u64),
    /// A signed 128-bit integer.
    I128(i128),
    /// An unsigned 128-bit integer.
    U128(u128),
    /// A floating-point number.
    F64(f64),
    /// A string.
    Str(String),
    /// A value recorded through `Debug` or `Display`, as text.
    Debug(String),
}

impl FieldValue {
    fn as_integer(&self) -> Option<i128> {
        match *self {
            FieldValue::I64(v) => Some(v as i128),
            FieldValue::U64(v) => Some(v as i128),
            FieldValue::I128(v) => Some(v),
            FieldValue::U128(v) if v <= i128::MAX as u128 => Some(v as i128),
            _ => None,
        }
    }

    fn as_text(&self) -> Option<&str> {
        match self {
            FieldValue::Str(text) | FieldValue::Debug(text) => Some(text),
            _ => None,
        }
    }
}

impl FieldValue {
    /// The value with its kind, for messages that compare values of different kinds:
    /// `the text "42" (recorded with Debug or Display)` against `the integer 42`.
    pub(super) fn described(&self) -> String {
        match self {
            FieldValue::Bool(v) => format!("the boolean {}", v),
            FieldValue::I64(_) | FieldValue::U64(_) | FieldValue::I128(_) | FieldValue::U128(_) => {
                format!("the integer {}", self)
            }
            FieldValue::F64(v) => format!("the float {:?}", v),
            FieldValue::Str(v) => format!("the string {:?}", v),
            FieldValue::Debug(v) => format!("the text {:?} (recorded with Debug or Display)", v),
        }
    }

    // Integers of every width are one kind, as they compare equal across widths.
    fn kind(&self) -> u8 {
        match self {
            FieldValue::Bool(_) => 0,
            FieldValue::I64(_) | FieldValue::U64(_) | FieldValue::I128(_) | FieldValue::U128(_) => {
                1
            }
            FieldValue::F64(_) => 2,
            FieldValue::Str(_) => 3,
            FieldValue::Debug(_) => 4,
        }
    }

    /// The two values as a message shows them: plainly when that tells them apart, else
    /// with their kinds, since a recorded text `42` and the integer 42 print alike.
    pub(super) fn shown_against(&self, other: &FieldValue) -> (String, String) {
        let (this, that) = (self.to_string(), other.to_string());
        if self.kind() == other.kind() && this != that {
            (this, that)
        } else {
            (self.described(), other.described())
        }
    }
}

impl PartialEq for FieldValue {
    fn eq(&self, other: &FieldValue) -> bool {
        match (self, other) {
            (FieldValue::Bool(a), FieldValue::Bool(b)) => a == b,
            // A recorded NaN must be assertable, so NaN equals NaN here.
            (FieldValue::F64(a), FieldValue::F64(b)) => a == b || (a.is_nan() && b.is_nan()),
            (FieldValue::U128(a), FieldValue::U128(b)) => a == b,
            _ => match (self.as_integer(), other.as_integer()) {
                (Some(a), Some(b)) => a == b,
                _ => matches!((self.as_text(), other.as_text()), (Some(a), Some(b)) if a == b),
            },
        }
    }
}

impl fmt::Display for FieldValue {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        match self {
            FieldValue::Bool(v) => write!(f, "{}", v),
            FieldValue::I64(v) => write!(f, "{}", v),
            FieldValue::U64(v) => write!(f, "{}", v),
            FieldValue::I128(v) => write!(f, "{}", v),
            FieldValue::U128(v) => write!(f, "{}", v),
            FieldValue::F64(v) => write!(f, "{:?}", v),
            FieldValue::Str(v) => write!(f, "{:?}", v),
            FieldValue::Debug(v) => f.write_str(v),
        }
    }
}

macro_rules! field_value_from {
    ($variant:ident, $as:ty, $($t:ty),+) => {
        $(
            impl From<$t> for FieldValue {
                fn from(value: $t) -> FieldValue {
                    FieldValue::$variant(value as $as)
                }
            }
        )+
    };
}

field_value_from!(I64, i64, i8, i16, i32, i64, isize);
field_value_from!(U64, u64, u8, u16, u32, u64, usize);
field_value_from!(I128, i128, i128);
field_value_from!(U128, u128, u128);
field_value_from!(F64, f64, f32, f64);

impl From<bool> for FieldValue {
    fn from(value: bool) -> FieldValue {
        FieldValue::Bool(value)
    }
}

impl From<&str> for FieldValue {
    fn from(value: &str) -> FieldValue {
        FieldValue::Str(value.to_owned())
    }
}

impl From<String> for FieldValue {
    fn from(value: String) -> FieldValue {
        FieldValue::Str(value)
    }
}

/// The fields of a span or event, in the order they were recorded.
pub type Fields = Vec<(String, FieldValue)>;

// Collects values as owned records, before any lock is taken, so that a `Debug` impl that
// itself emits events cannot deadlock the recorder.
pub(super) struct Collect<'a>(&'a mut Fields);

impl Visit for Collect<'_> {
    fn record_i64(&mut self, field: &Field, value: i64) {
        self.0
            .push((field.name().to_owned(), FieldValue::I64(value)))
    }
    fn record_u64(&mut self, field: &Field, value: u64) {
        self.0
            .push((field.name().to_owned(), FieldValue::U64(value)))
    }
    fn record_i128(&mut self, field: &Field, value: i128) {
        self.0
            .push((field.name().to_owned(), FieldValue::I128(value)))
    }
    fn record_u128(&mut self, field: &Field, value: u128) {
        self.0
            .push((field.name().to_owned(), FieldValue::U128(value)))
    }
    fn record_f64(&mut self, field: &Field, value: f64) {
        self.0
            .push((field.name().to_owned(), FieldValue::F64(value)))
    }
    fn record_bool(&mut self, field: &Field, value: bool) {
        self.0
            .push((field.name().to_owned(), FieldValue::Bool(value)))
    }
    fn record_str(&mut self, field: &Field, value: &str) {
        self.0
            .push((field.name().to_owned(), FieldValue::Str(value.to_owned())))
    }
    fn record_debug(&mut self, field: &Field, value: &dyn fmt::Debug) {
        self.0.push((
            field.name().to_owned(),
            FieldValue::Debug(format!("{:?}", value)),
        ))
    }
}

pub(super) fn collect(record: impl FnOnce(&mut dyn Visit)) -> Fields {
    let mut fields = Fields::new();
    record(&mut Collect(&mut fields));
    fields
}

pub(super) fn find<'a>(fields: &'a Fields, name: &str) -> Option<&'a FieldValue> {
    // A field recorded again later wins.
    fields
        .iter()
        .rev()
        .find(|(field, _)| field == name)
        .map(|(_, value)| value)
}

pub(super) fn show(fields: &Fields) -> String {
    let parts: Vec<String> = fields
        .iter()
        .map(|(name, value)| format!("{}={}", name, value))
        .collect();
    format!("{{{}}}", parts.join(", "))
}
