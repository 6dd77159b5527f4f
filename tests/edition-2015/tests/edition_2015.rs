// Instrumented code of the 2015 edition behaves as without the attribute.
extern crate quillow;
extern crate quillow_e2e_2015;

use quillow::testing::Recorder;
use quillow_e2e_2015::{instrumented, plain};

fn record<T, F: FnOnce() -> T>(f: F) -> (T, Recorder) {
    let recorder = Recorder::new();
    let value = quillow::with_default(recorder.clone(), f);
    (value, recorder)
}

#[test]
fn try_macro() {
    for text in &["123", "1x3", ""] {
        let (got, recorder) = record(|| instrumented::sum_digits(text));
        assert_eq!(
            format!("{:?}", got),
            format!("{:?}", plain::sum_digits(text))
        );
        recorder.span("sum_digits").assert_field("text", *text);
    }
    let (_, recorder) = record(|| instrumented::sum_digits("1x"));
    recorder
        .event(0)
        .assert_field("error", "'x' is not a digit");
}

#[test]
fn trait_objects_without_dyn() {
    let error = instrumented::NotADigit('q');
    let (got, recorder) = record(|| instrumented::describe(&error));
    assert_eq!(got, plain::describe(&plain::NotADigit('q')));
    recorder.span("describe").assert_field(
        "error",
        quillow::testing::FieldValue::Debug("NotADigit('q')".to_string()),
    );

    let (sum, recorder) = record(|| instrumented::total(Box::new(vec![1u8, 2, 3].into_iter())));
    assert_eq!(sum, plain::total(Box::new(vec![1u8, 2, 3].into_iter())));
    recorder.span("total").assert_no_field("items");
}

#[test]
fn later_keywords_as_names() {
    let words = instrumented::Words {
        async: 1,
        await: 2,
        dyn: 3,
        try: 4,
    };
    let same = plain::Words {
        async: 1,
        await: 2,
        dyn: 3,
        try: 4,
    };
    let (got, recorder) = record(|| instrumented::async(&words, 5));
    assert_eq!(got, plain::async(&same, 5));
    recorder.span("async").assert_field("try", 5u64);
}

#[test]
fn owned_parent() {
    let (disabled, recorder) = record(|| {
        let given = quillow::span!(quillow::Level::INFO, "given");
        instrumented::adopted(given)
    });
    assert!(!disabled);
    recorder.span("adopted").assert_parent(Some("given"));
}

#[test]
fn trait_parameters_without_pattern() {
    use quillow_e2e_2015::instrumented::Scale;
    use quillow_e2e_2015::plain::Scale as PlainScale;
    let field_names = |recorder: &Recorder, span: &str| -> Vec<String> {
        let record = recorder.span(span);
        record.fields.iter().map(|f| f.0.clone()).collect()
    };

    let meter = instrumented::Meter(3);
    let (got, recorder) = record(|| meter.scaled(2, 9));
    assert_eq!(got, plain::Meter(3).scaled(2, 9));
    assert_eq!(field_names(&recorder, "scaled"), ["self", "factor"]);
    recorder
        .span("scaled")
        .assert_field("factor", 2u64)
        .assert_closed();

    let (got, recorder) = record(|| meter.labelled(vec![1], "m", "x"));
    assert_eq!(got, plain::Meter(3).labelled(vec![1], "m", "x"));
    assert_eq!(field_names(&recorder, "labelled"), ["label"]);

    let (got, recorder) = record(|| meter.unrecorded(1));
    assert!(got);
    assert!(field_names(&recorder, "unrecorded").is_empty());
}
