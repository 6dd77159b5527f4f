// Functions written by `macro_rules!` from captured fragments and `$crate` paths
// (src/fragments.rs) behave as their copies without the attribute, and are instrumented as
// written. The compile case `macro_fragments_strict` shows that each took the strict path.

mod support;

use quillow::testing::FieldValue;
use quillow::Level;
use quillow_e2e::instrumented_fragments as instrumented;
use quillow_e2e::macro_support::Unit;
use quillow_e2e::plain_fragments as plain;
use support::{block_on, field_names, record};

#[test]
fn dollar_crate_in_every_position() {
    let (got, recorder) = record(|| instrumented::through_dollar_crate(Unit, "abc"));
    assert_eq!(got, plain::through_dollar_crate(Unit, "abc"));
    recorder
        .span("through_dollar_crate")
        .assert_level(Level::DEBUG)
        .assert_parent(None)
        .assert_field("extra", 7u64)
        .assert_follows_from(&[]);
}

#[test]
fn fragments_in_the_signature() {
    let unit = ();
    let (got, recorder) = record(|| instrumented::in_signature("text", (1, 2), 'x', 5u8, &unit));
    assert_eq!(got, plain::in_signature("text", (1, 2), 'x', 5u8, &unit));
    assert_eq!(got, ("text", (2, 1), 'x'));
    let span = recorder.span("in_signature");
    // The bindings of the captured pattern `(a, b)` are parameters as written ones are: `a` is
    // recorded, and `skip` may name `b`.
    span.assert_field("text", "text")
        .assert_field("a", FieldValue::Debug("1".to_string()))
        .assert_no_field("b")
        .assert_no_field("extra")
        .assert_no_field("_unit");
    assert!(field_names(&span).contains(&"item".to_string()));
}

#[test]
fn fragments_in_the_body() {
    for x in [0, 5, 7, 9] {
        let (got, recorder) = record(|| instrumented::in_body(x));
        assert_eq!(got, plain::in_body(x), "x = {}", x);
        // A parameter whose type is a captured fragment is recorded with `Debug`.
        recorder
            .span("in_body")
            .assert_field("x", FieldValue::Debug(x.to_string()));
        // `ret` reports the value through the captured pieces of the body.
        recorder
            .event(0)
            .assert_field("return", format!("{:?}", got).as_str());
    }
}

#[test]
fn fragments_in_the_arguments() {
    let (got, recorder) = record(|| {
        (
            instrumented::in_arguments(1, 2),
            instrumented::in_arguments(1, 0),
        )
    });
    assert_eq!(got, (plain::in_arguments(1, 2), plain::in_arguments(1, 0)));
    let spans = recorder.spans_named("named by a fragment");
    assert_eq!(spans.len(), 2);
    spans[0]
        .assert_level(Level::WARN)
        .assert_target("fragment::target")
        .assert_field("custom", 42i64)
        .assert_field("shown", "42")
        .assert_field("kept", 2u64)
        .assert_no_field("hidden");
    recorder.event(0).assert_level(Level::INFO);
}

#[test]
fn fragments_in_a_method_and_an_async_fn() {
    let first = instrumented::Local(1);
    let (got, recorder) = record(|| first.with_other(&7u16).1);
    assert_eq!(got, plain::Local(1).with_other(&7u16).1);
    recorder
        .span("with_other")
        .assert_field("other", FieldValue::Debug("7".to_string()));

    let ((got, _polls), recorder) = record(|| block_on(instrumented::in_async(20)));
    assert_eq!(got, block_on(plain::in_async(20)).0);
    recorder
        .span("in_async")
        .assert_field("x", FieldValue::Debug("20".to_string()))
        .assert_entered(1);
}
