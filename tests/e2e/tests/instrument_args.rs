// The span's name, target, level, parent and causes, as the attribute's arguments set them.

mod support;

use quillow::{instrument, span::Id, Level, Span};
use support::{record, spans_named};

const SPAN_NAME: &str = "named by a constant";
const TARGET: &str = "app::constant_target";
const LOUD: Level = Level::ERROR;

#[instrument]
fn plain() {}

#[instrument("literal name")]
fn bare_literal() {}

#[instrument(name = "assigned name")]
fn assigned() {}

#[instrument(name = SPAN_NAME)]
fn by_constant() {}

#[instrument(target = "app::db")]
fn targeted() {}

#[instrument(target = TARGET, name = r"raw name")]
fn targeted_by_constant() {}

#[test]
fn name_and_target() {
    let ((), recorder) = record(|| {
        plain();
        bare_literal();
        assigned();
        by_constant();
        targeted();
        targeted_by_constant();
    });
    let names: Vec<&str> = recorder.spans().iter().map(|s| s.name()).collect();
    assert_eq!(
        names,
        [
            "plain",
            "literal name",
            "assigned name",
            "named by a constant",
            "targeted",
            "raw name"
        ]
    );
    // Without `target` the span's target is the module path of the function.
    recorder.span("plain").assert_target(module_path!());
    recorder.span("targeted").assert_target("app::db");
    recorder
        .span("raw name")
        .assert_target("app::constant_target");
}

#[instrument(level = "trace")]
fn lvl_trace() {}
#[instrument(level = "DEBUG")]
fn lvl_debug_upper() {}
#[instrument(level = "Warn")]
fn lvl_warn_mixed() {}
#[instrument(level = 5)]
fn lvl_five() {}
#[instrument(level = 0x2)]
fn lvl_hex() {}
#[instrument(level = 3u8)]
fn lvl_suffixed() {}
#[instrument(level = Level::WARN)]
fn lvl_path() {}
#[instrument(level = quillow::Level::TRACE)]
fn lvl_long_path() {}
#[instrument(level = LOUD)]
fn lvl_constant() {}

#[test]
fn levels_in_every_form() {
    let ((), recorder) = record(|| {
        lvl_trace();
        lvl_debug_upper();
        lvl_warn_mixed();
        lvl_five();
        lvl_hex();
        lvl_suffixed();
        lvl_path();
        lvl_long_path();
        lvl_constant();
        plain();
    });
    let cases = [
        ("lvl_trace", Level::TRACE),
        ("lvl_debug_upper", Level::DEBUG),
        ("lvl_warn_mixed", Level::WARN),
        ("lvl_five", Level::ERROR),
        ("lvl_hex", Level::DEBUG),
        ("lvl_suffixed", Level::INFO),
        ("lvl_path", Level::WARN),
        ("lvl_long_path", Level::TRACE),
        ("lvl_constant", Level::ERROR),
        ("plain", Level::INFO),
    ];
    for (name, level) in cases {
        recorder.span(name).assert_level(level);
    }
}

#[instrument]
fn child() {}

#[instrument(parent = None)]
fn root() {
    child();
}

#[instrument(parent = parent, skip(parent))]
fn adopted(parent: &Span) {}

#[instrument(parent = Span::current().id(), name = "current as parent")]
fn parent_from_expression() {}

#[test]
fn parents() {
    let ((), recorder) = record(|| {
        let outer = quillow::span!(Level::INFO, "outer");
        let elsewhere = quillow::span!(Level::INFO, "elsewhere");
        let _entered = outer.enter();
        root();
        child();
        adopted(&elsewhere);
        parent_from_expression();
    });
    recorder.span("root").assert_parent(None);
    // `child` called from `root` is inside `root`; called later, inside `outer`.
    let children: Vec<_> = spans_named(&recorder, "child")
        .into_iter()
        .map(|s| s.parent)
        .collect();
    assert_eq!(
        children,
        [Some("root".to_string()), Some("outer".to_string())]
    );
    recorder.span("adopted").assert_parent(Some("elsewhere"));
    recorder
        .span("current as parent")
        .assert_parent(Some("outer"));
}

// A parent given by value is borrowed, not moved: the same parameter is recorded and the body
// still uses it. Each kind of parent the attribute takes, owned.
#[instrument(parent = parent)]
fn owned_span_parent(parent: Span) -> bool {
    parent.is_disabled()
}

#[instrument(parent = parent)]
fn owned_id_parent(parent: Id) -> Id {
    parent
}

#[instrument(parent = parent)]
fn optional_id_parent(parent: Option<Id>) -> Option<Id> {
    parent
}

#[instrument(parent = parent, skip(parent))]
fn reference_to_reference_parent(parent: &&Span) {}

#[test]
fn a_parent_parameter_is_borrowed() {
    let ((), recorder) = record(|| {
        let given = quillow::span!(Level::INFO, "given");
        let id = given.id().unwrap();
        assert!(!owned_span_parent(given.clone()));
        assert_eq!(owned_id_parent(id.clone()), id);
        assert_eq!(optional_id_parent(Some(id.clone())), Some(id.clone()));
        assert_eq!(optional_id_parent(None), None);
        reference_to_reference_parent(&&given);
    });
    recorder
        .span("owned_span_parent")
        .assert_parent(Some("given"));
    assert!(recorder.span("owned_span_parent").field("parent").is_some());
    recorder
        .span("owned_id_parent")
        .assert_parent(Some("given"));
    recorder
        .span("reference_to_reference_parent")
        .assert_parent(Some("given"));
    let parents: Vec<_> = spans_named(&recorder, "optional_id_parent")
        .into_iter()
        .map(|s| s.parent)
        .collect();
    assert_eq!(parents, [Some("given".to_string()), None]);
}

// The generated loop binds `cause`, the name of the parameter it iterates over.
#[instrument(follows_from = cause, skip(cause))]
fn follows(cause: &[Span]) {}

#[instrument(follows_from = [first.id(), None], skip_all)]
fn follows_one(first: &Span) {}

// An `Option` of an id, which a `for` loop over it would have the compiler report as a loop over
// a fallible value.
#[instrument(follows_from = cause, skip_all)]
fn follows_an_option(cause: Option<Id>) {}

struct Causes {
    list: Vec<Option<Id>>,
}

// A struct literal, which a `for` head refuses.
#[instrument(follows_from = Causes { list: vec![first.id()] }.list, skip_all)]
fn follows_a_struct_literal(first: &Span) {}

#[test]
fn follows_from_every_cause() {
    let ((), recorder) = record(|| {
        let a = quillow::span!(Level::INFO, "a");
        let b = quillow::span!(Level::INFO, "b");
        follows(&[a.clone(), b.clone()]);
        follows_one(&a);
        follows(&[]);
        follows_an_option(b.id());
        follows_an_option(None);
        follows_a_struct_literal(&a);
    });
    let spans: Vec<_> = spans_named(&recorder, "follows");
    spans[0].assert_follows_from(&["a", "b"]);
    spans[1].assert_follows_from(&[]);
    recorder.span("follows_one").assert_follows_from(&["a"]);
    let options = spans_named(&recorder, "follows_an_option");
    options[0].assert_follows_from(&["b"]);
    options[1].assert_follows_from(&[]);
    recorder
        .span("follows_a_struct_literal")
        .assert_follows_from(&["a"]);
    // The causes are recorded after the span exists and before it is entered.
    let actions = recorder.actions();
    let at = |action: &str| actions.iter().position(|a| a == action).unwrap();
    assert!(at("new follows") < at("follows follows a"));
    assert!(at("follows follows b") < at("enter follows"));
}

#[instrument(target = "t", parent = None, follows_from = [Span::current()], level = "debug", name = "all of them", skip_all, fields(n = n * 2), err, ret)]
fn every_argument(n: u8) -> Result<u8, String> {
    Ok(n)
}

#[test]
fn every_argument_at_once() {
    let (value, recorder) = record(|| {
        let outer = quillow::span!(Level::INFO, "outer");
        let _entered = outer.enter();
        every_argument(4)
    });
    assert_eq!(value, Ok(4));
    recorder
        .span("all of them")
        .assert_target("t")
        .assert_parent(None)
        .assert_level(Level::DEBUG)
        .assert_follows_from(&["outer"])
        .assert_field("n", 8)
        .assert_entered(1);
    recorder
        .event(0)
        .assert_target("t")
        .assert_level(Level::DEBUG)
        .assert_field("return", "4")
        .assert_stack(&["outer", "all of them"]);
}
