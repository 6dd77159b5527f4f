// Which parameters become fields of the span, under which names, recorded how; and the custom
// fields of `fields(...)` with `skip`, `skip_all` and the names they claim.

mod support;

use quillow::instrument;
use quillow::testing::FieldValue;
use std::num::{NonZeroI64, NonZeroU8, Wrapping};
use support::{assert_recorded_once, field_names, is_formatted, record, spans_named};

#[derive(Debug, Clone, Copy)]
pub struct Point {
    x: i32,
    y: i32,
}

#[allow(clippy::too_many_arguments)]
#[instrument]
fn natives(
    flag: bool,
    text: &str,
    owned: String,
    small: u8,
    negative: i64,
    wide: u128,
    ratio: f64,
    count: usize,
    nonzero: NonZeroU8,
    signed_nonzero: NonZeroI64,
    wrapped: Wrapping<u32>,
    nested: &&mut String,
) {
}

#[test]
fn parameters_of_native_types_are_recorded_as_values() {
    let mut s = String::from("deep");
    let ((), recorder) = record(|| {
        natives(
            true,
            "hi",
            String::from("owned"),
            7,
            -3,
            u128::MAX,
            0.5,
            12,
            NonZeroU8::new(9).unwrap(),
            NonZeroI64::new(-4).unwrap(),
            Wrapping(21),
            &&mut s,
        )
    });
    let span = recorder.span("natives");
    assert_eq!(
        field_names(&span),
        [
            "flag",
            "text",
            "owned",
            "small",
            "negative",
            "wide",
            "ratio",
            "count",
            "nonzero",
            "signed_nonzero",
            "wrapped",
            "nested"
        ]
    );
    // `FieldValue` compares integers and text across kinds only where the text is the same,
    // so a value recorded through `Debug` would fail each of these: `"hi"` would read `"\"hi\""`
    // and `7` would be the text "7".
    span.assert_field("flag", true)
        .assert_field("text", "hi")
        .assert_field("owned", "owned")
        .assert_field("small", 7)
        .assert_field("negative", -3)
        .assert_field("wide", u128::MAX)
        .assert_field("ratio", 0.5)
        .assert_field("count", 12)
        .assert_field("nonzero", 9)
        .assert_field("signed_nonzero", -4)
        .assert_field("wrapped", 21)
        .assert_field("nested", "deep");
    for (name, value) in &span.fields {
        assert!(
            !is_formatted(value),
            "`{}` was formatted: {:?}",
            name,
            value
        );
    }
}

#[derive(Debug)]
pub struct Job {
    pub id: u32,
}

#[allow(clippy::too_many_arguments)]
#[instrument]
fn formatted(
    letter: char,
    maybe: Option<u8>,
    boxed: Box<str>,
    bytes: &[u8],
    pair: (u8, u8),
    array: [u8; 2],
    job: Job,
    job_ref: &Job,
) {
}

#[test]
fn parameters_of_other_types_are_recorded_with_debug() {
    let ((), recorder) = record(|| {
        formatted(
            'q',
            Some(3),
            "b".into(),
            &[1, 2],
            (4, 5),
            [6, 7],
            Job { id: 1 },
            &Job { id: 2 },
        )
    });
    let span = recorder.span("formatted");
    span.assert_field("letter", "'q'")
        .assert_field("maybe", "Some(3)")
        .assert_field("boxed", "\"b\"")
        .assert_field("bytes", "[1, 2]")
        .assert_field("pair", "(4, 5)")
        .assert_field("array", "[6, 7]")
        .assert_field("job", "Job { id: 1 }")
        .assert_field("job_ref", "Job { id: 2 }");
    for (name, value) in &span.fields {
        assert!(
            is_formatted(value),
            "`{}` was not formatted: {:?}",
            name,
            value
        );
    }
}

/// A type of our own whose name reads like a native one: the choice is made from the name
/// alone, so it is handed over as a value and records itself.
mod lookalike {
    pub struct String(pub u8);

    impl quillow::field::Value for String {
        fn record(&self, field: &quillow::field::Field, visitor: &mut dyn quillow::field::Visit) {
            visitor.record_u64(field, 1000 + self.0 as u64)
        }
    }
}

#[instrument]
fn by_name_only(value: lookalike::String) -> u8 {
    value.0
}

#[test]
fn the_record_type_follows_the_last_segment_of_the_type_name() {
    let (n, recorder) = record(|| by_name_only(lookalike::String(5)));
    assert_eq!(n, 5);
    recorder.span("by_name_only").assert_field("value", 1005);
}

#[allow(clippy::too_many_arguments)]
#[instrument]
fn patterns(
    (a, b): (u8, u8),
    Point { x, y: renamed }: Point,
    &by_ref: &u32,
    mut counter: usize,
    _: u8,
    _unused: u16,
    whole @ Point { .. }: Point,
) -> usize {
    counter += 1;
    let _ = (a, b, x, renamed, by_ref, whole);
    counter
}

#[test]
fn destructured_parameters_record_every_binding() {
    let p = Point { x: 1, y: -2 };
    let (n, recorder) = record(|| patterns((3, 4), p, &5, 6, 7, 8, p));
    assert_eq!(n, 7);
    let span = recorder.span("patterns");
    assert_eq!(
        field_names(&span),
        ["a", "b", "x", "renamed", "by_ref", "counter", "_unused", "whole"]
    );
    // Bindings inside tuple and struct patterns are formatted whatever their type; a reference
    // pattern passes the declared type's kind through.
    span.assert_field("a", "3")
        .assert_field("renamed", "-2")
        .assert_field("by_ref", 5)
        .assert_field("counter", 6)
        .assert_field("_unused", 8)
        .assert_field("whole", "Point { x: 1, y: -2 }");
    assert!(is_formatted(span.field("a").unwrap()));
    assert!(is_formatted(span.field("x").unwrap()));
    assert!(!is_formatted(span.field("by_ref").unwrap()));
}

#[instrument(skip(secret, b))]
fn skipping(secret: &str, a: u8, b: u8) -> u8 {
    secret.len() as u8 + a + b
}

#[instrument(skip_all, fields(kept = 1))]
fn skipping_all(a: u8, b: &str) -> usize {
    a as usize + b.len()
}

#[instrument(skip(), skip(b))]
fn empty_skip_first(a: u8, b: u8) -> u8 {
    a + b
}

#[test]
fn skip_and_skip_all_remove_parameter_fields() {
    let (n, recorder) = record(|| {
        (
            skipping("pw", 1, 2),
            skipping_all(3, "xyz"),
            empty_skip_first(4, 5),
        )
    });
    assert_eq!(n, (5, 6, 9));
    assert_eq!(field_names(&recorder.span("skipping")), ["a"]);
    assert_eq!(field_names(&recorder.span("skipping_all")), ["kept"]);
    assert_eq!(field_names(&recorder.span("empty_skip_first")), ["a"]);
}

#[instrument(fields(x = x as u32 * 100, y))]
fn claimed(x: u8, y: u8, z: u8) -> u8 {
    quillow::Span::current().record("y", y * 10);
    x + y + z
}

#[instrument(fields(x.y = 1, z.w.z = 2))]
fn dotted_claims(x: u8, z: u8) -> u8 {
    x + z
}

#[test]
fn custom_fields_claim_parameters_of_their_name() {
    let (n, recorder) = record(|| (claimed(1, 2, 3), dotted_claims(4, 5)));
    assert_eq!(n, (6, 9));
    let span = recorder.span("claimed");
    // `x = x * 100` replaces the parameter, whose value it reads; `y` without a value replaces
    // it with an empty field that the body then fills in.
    assert_recorded_once(&span, "x");
    span.assert_field("x", 100)
        .assert_field("y", 20)
        .assert_field("z", 3);
    assert_eq!(field_names(&span), ["z", "x", "y"]);
    // `x.y` keeps the parameter `x`; `z.w.z` begins and ends with `z`, so it claims it.
    let span = recorder.span("dotted_claims");
    assert_eq!(field_names(&span), ["x", "x.y", "z.w.z"]);
    span.assert_field("x", 4)
        .assert_field("x.y", 1)
        .assert_field("z.w.z", 2);
}

pub struct Shown(&'static str);

impl std::fmt::Display for Shown {
    fn fmt(&self, f: &mut std::fmt::Formatter<'_>) -> std::fmt::Result {
        write!(f, "shown {}", self.0)
    }
}

impl std::fmt::Debug for Shown {
    fn fmt(&self, f: &mut std::fmt::Formatter<'_>) -> std::fmt::Result {
        write!(f, "Shown({:?})", self.0)
    }
}

#[instrument(fields(%display, ?debug, a = %other, b = ?other, ?c = other, %d = ?other))]
fn sigils(display: Shown, debug: Shown, other: Shown) {}

#[test]
fn sigils_choose_display_or_debug() {
    let ((), recorder) = record(|| sigils(Shown("one"), Shown("two"), Shown("three")));
    let span = recorder.span("sigils");
    span.assert_field("display", "shown one")
        .assert_field("debug", "Shown(\"two\")")
        .assert_field("a", "shown three")
        .assert_field("b", "Shown(\"three\")")
        .assert_field("c", "Shown(\"three\")")
        .assert_field("d", "Shown(\"three\")");
    // `display` and `debug` are claimed by the shorthand fields; `other` is still recorded.
    assert_recorded_once(&span, "display");
    assert_recorded_once(&span, "debug");
    span.assert_field("other", "Shown(\"three\")");
}

#[instrument(
    skip(id),
    fields(request.id = id, type = "batch", total = quillow::field::Empty, len = name.len(),)
)]
fn request(id: u64, name: &str) {
    quillow::Span::current().record("total", 42u64);
}

#[test]
fn custom_fields_take_expressions_dotted_and_keyword_names_and_empty_values() {
    let ((), recorder) = record(|| request(7, "abcd"));
    let span = recorder.span("request");
    assert_eq!(
        field_names(&span),
        ["name", "request.id", "type", "len", "total"]
    );
    span.assert_field("request.id", 7)
        .assert_field("type", "batch")
        .assert_field("len", 4)
        .assert_field("total", 42)
        .assert_field("name", "abcd");
    assert!(!is_formatted(span.field("request.id").unwrap()));
}

#[derive(Debug)]
pub struct Counter {
    hits: u32,
}

impl Counter {
    #[instrument]
    fn look(&self) -> u32 {
        self.hits
    }

    #[instrument(skip(self), fields(before = self.hits))]
    fn bump(&mut self, by: u32) -> u32 {
        self.hits += by;
        self.hits
    }

    #[instrument(fields(doubled = self.hits * 2))]
    fn boxed(self: Box<Self>) -> u32 {
        self.hits
    }
}

#[test]
fn receivers_are_recorded_as_self_with_debug() {
    let ((a, b, c), recorder) = record(|| {
        let mut counter = Counter { hits: 1 };
        let a = counter.look();
        let b = counter.bump(2);
        (a, b, Box::new(counter).boxed())
    });
    assert_eq!((a, b, c), (1, 3, 3));
    recorder
        .span("look")
        .assert_field("self", "Counter { hits: 1 }");
    let bump = recorder.span("bump");
    assert_eq!(field_names(&bump), ["by", "before"]);
    bump.assert_field("before", 1).assert_field("by", 2);
    recorder
        .span("boxed")
        .assert_field("self", "Counter { hits: 3 }")
        .assert_field("doubled", 6);
    assert!(is_formatted(recorder.span("look").field("self").unwrap()));
}

#[test]
fn fields_are_values_of_the_call_not_of_the_first_call() {
    let ((), recorder) = record(|| {
        let _ = claimed(5, 6, 7);
        let _ = claimed(8, 9, 10);
    });
    let spans: Vec<_> = spans_named(&recorder, "claimed");
    assert_eq!(spans.len(), 2);
    assert_eq!(spans[0].field("z"), Some(&FieldValue::from(7)));
    assert_eq!(spans[1].field("z"), Some(&FieldValue::from(10)));
    // Custom field expressions are evaluated anew on each call too.
    assert_eq!(spans[0].field("x"), Some(&FieldValue::from(500)));
    assert_eq!(spans[1].field("x"), Some(&FieldValue::from(800)));
}

// A thousand parameters, once with parameter fields only and once with custom fields as well,
// whose sigils take the runtime macros through their rewriting path.
#[test]
fn a_thousand_parameters_are_all_recorded() {
    use quillow_e2e::wide;
    let (sum, recorder) = record(|| (wide::call_wide(), wide::call_wide_with_fields()));
    assert_eq!(sum, (wide::EXPECTED, wide::EXPECTED));

    let plain = recorder.span("wide");
    let names = field_names(&plain);
    let expected: Vec<String> = (0..wide::WIDTH).map(|i| format!("p{}", i)).collect();
    assert_eq!(names, expected);
    plain
        .assert_field("p998", 998)
        .assert_field("p999", FieldValue::Debug("[]".into()))
        .assert_field("p997", FieldValue::Debug("[0]".into()));

    let custom = recorder.span("wide_with_fields");
    let mut with_custom = expected.clone();
    with_custom.extend(["first".to_string(), "last".to_string()]);
    assert_eq!(field_names(&custom), with_custom);
    custom
        .assert_field("first", FieldValue::Debug("0".into()))
        .assert_field("last", FieldValue::Debug("[]".into()))
        .assert_no_field("empty");
}

// Parameter types nested deep: 300 references, far more than the compiler's recursion limit, are
// dereferenced down to one before the value is recorded, natively or with `Debug`; vectors of
// vectors past the depth whose `Debug` the compiler surely checks are recorded as their type's
// name.
#[test]
fn parameters_of_deeply_nested_types_are_recorded() {
    use quillow_e2e::deep_types;
    let (values, recorder) = record(deep_types::call_all);
    assert_eq!(values, (5, 2, 0));
    recorder.span("by_value").assert_field("x", 5);
    recorder
        .span("by_debug")
        .assert_field("v", FieldValue::Debug("[1, 2]".into()));
    let vecs = recorder.span("vecs");
    match vecs.field("v") {
        Some(FieldValue::Str(name)) => {
            assert_eq!(
                name.matches("Vec<").count(),
                deep_types::VEC_DEPTH,
                "{}",
                name
            )
        }
        other => panic!("v recorded as {:?}", other),
    }
}
