//! The forms that `#[instrument]` writes, checked through the recording subscriber.

// The follows-from loops and borrowed causes are written the way generated code and users
// write them, which is what these tests are about.
#![allow(
    clippy::single_element_loop,
    clippy::needless_borrows_for_generic_args,
    clippy::useless_vec
)]

use quillow::testing::Recorder;
use quillow::{field, Level, LevelFilter, Span};
use std::cell::Cell;

#[derive(Debug)]
struct Point {
    x: i32,
}

// A user-defined level constant, as `level = MY_LEVEL` passes it through.
const MY_LEVEL: Level = Level::WARN;

#[test]
fn span_forms_of_generated_code() {
    let recorder = Recorder::new();
    quillow::with_default(recorder.clone(), || {
        let x = 5u8;
        let y = vec![1, 2];
        let this = Point { x: 3 };
        let f = ::quillow::span!(target: module_path!(), ::quillow::Level::INFO, "f", x = x,);
        let g = {
            // `self` is only a field name here; the value is a local.
            let _ = &this;
            ::quillow::span!(target: module_path!(), parent: None, ::quillow::Level::INFO, "g",
                self = ::quillow::field::debug(&this), a = ::quillow::field::Empty, b = % x, c = ? y,)
        };
        let no_fields = ::quillow::span!(target: module_path!(), ::quillow::Level::INFO, "none", );
        let custom = ::quillow::span!(target: "custom::target", MY_LEVEL, "h", request.id = 1, type = "t",
            return = 2, error = "e", %x, ?y, r#loop = true);
        drop((f, g, no_fields, custom));
        // Values were borrowed, not moved.
        assert_eq!((x, y.len(), this.x), (5, 2, 3));
    });
    recorder
        .span("f")
        .assert_field("x", 5)
        .assert_target(module_path!())
        .assert_level(Level::INFO);
    recorder
        .span("g")
        .assert_parent(None)
        .assert_field("self", "Point { x: 3 }")
        .assert_no_field("a")
        .assert_field("b", "5")
        .assert_field("c", "[1, 2]");
    assert!(recorder.span("none").fields.is_empty());
    recorder
        .span("h")
        .assert_target("custom::target")
        .assert_level(Level::WARN)
        .assert_field("request.id", 1)
        .assert_field("type", "t")
        .assert_field("return", 2)
        .assert_field("error", "e")
        .assert_field("x", "5")
        .assert_field("y", "[1, 2]")
        .assert_field("loop", true);
}

#[test]
fn event_forms_of_generated_code() {
    let recorder = Recorder::new();
    quillow::with_default(recorder.clone(), || {
        let e = "broken pipe";
        let x = Some(4);
        ::quillow::event!(target: module_path!(), ::quillow::Level::ERROR, error = %e);
        ::quillow::event!(target: module_path!(), ::quillow::Level::INFO, return = ?x);
        ::quillow::event!(target: "t", MY_LEVEL, error = ?e, "failed with {}", 1 + 1);
        ::quillow::event!(::quillow::Level::DEBUG, "plain");
        ::quillow::event!(::quillow::Level::TRACE);
        assert_eq!((e, x), ("broken pipe", Some(4)));
    });
    let events = recorder.events();
    assert_eq!(events.len(), 5);
    events[0]
        .assert_level(Level::ERROR)
        .assert_field("error", "broken pipe")
        .assert_target(module_path!());
    events[1]
        .assert_level(Level::INFO)
        .assert_field("return", "Some(4)");
    events[2]
        .assert_level(Level::WARN)
        .assert_target("t")
        .assert_field("error", "\"broken pipe\"")
        .assert_message("failed with 2");
    events[3].assert_message("plain");
    assert!(events[4].fields.is_empty());
}

// The body that the attribute writes for a synchronous function without events, by hand.
fn sync_no_events(a: u32, s: &str, calls: &Cell<u32>) -> u32 {
    #[allow(clippy::suspicious_else_formatting)]
    {
        let __quillow_attr_span;
        let __quillow_attr_guard;
        if ::quillow::level_enabled!(::quillow::Level::DEBUG)
            || ::quillow::if_log_enabled!(::quillow::Level::DEBUG, { true } else { false })
        {
            __quillow_attr_span = ::quillow::span!(target: module_path!(), ::quillow::Level::DEBUG,
                "sync_no_events", a = a, s = s, calls = { calls.set(calls.get() + 1); 0 },);
            __quillow_attr_guard = __quillow_attr_span.enter();
        }
        #[warn(clippy::suspicious_else_formatting)]
        {
            ::quillow::event!(target: module_path!(), ::quillow::Level::INFO, "body");
            a * 2
        }
    }
}

// The body for a synchronous function with `err` and `ret`, with follows-from causes.
fn sync_both_events(fail: bool, cause: &Span) -> Result<u8, String> {
    let __quillow_attr_span;
    let __quillow_attr_guard;
    if ::quillow::level_enabled!(::quillow::Level::INFO)
        || ::quillow::if_log_enabled!(::quillow::Level::INFO, { true } else { false })
    {
        __quillow_attr_span = ::quillow::span!(target: module_path!(), ::quillow::Level::INFO, "sync_both_events", fail = fail,);
        for cause in [cause] {
            __quillow_attr_span.follows_from(cause);
        }
        __quillow_attr_guard = __quillow_attr_span.enter();
    }
    #[allow(clippy::redundant_closure_call)]
    match (move || {
        if fail {
            Err(String::from("no"))
        } else {
            Ok(7)
        }
    })() {
        #[allow(clippy::unit_arg)]
        Ok(x) => {
            ::quillow::event!(target: module_path!(), ::quillow::Level::INFO, return = ?x);
            Ok(x)
        }
        Err(e) => {
            ::quillow::event!(target: module_path!(), ::quillow::Level::ERROR, error = %e);
            Err(e)
        }
    }
}

#[test]
fn synchronous_template_enters_the_span_around_the_body() {
    let recorder = Recorder::new();
    let calls = Cell::new(0);
    let result = quillow::with_default(recorder.clone(), || sync_no_events(21, "s", &calls));
    assert_eq!((result, calls.get()), (42, 1));
    recorder
        .span("sync_no_events")
        .assert_field("a", 21)
        .assert_field("s", "s")
        .assert_entered(1)
        .assert_closed();
    recorder.event(0).assert_stack(&["sync_no_events"]);

    let recorder = Recorder::new();
    quillow::with_default(recorder.clone(), || {
        let cause = quillow::span!(Level::INFO, "cause");
        assert_eq!(sync_both_events(false, &cause), Ok(7));
        assert_eq!(sync_both_events(true, &cause), Err("no".to_owned()));
    });
    let events = recorder.events();
    assert_eq!(
        events.len(),
        2,
        "an Ok triggers only the return event, an Err only the error event"
    );
    events[0]
        .assert_field("return", "7")
        .assert_stack(&["sync_both_events"]);
    events[1]
        .assert_field("error", "no")
        .assert_level(Level::ERROR);
    recorder
        .span("sync_both_events")
        .assert_follows_from(&["cause"]);
}

#[test]
fn disabled_levels_evaluate_no_field_expression() {
    let calls = Cell::new(0);
    let count = || {
        calls.set(calls.get() + 1);
        1
    };
    let recorder = Recorder::with_max_level(LevelFilter::INFO);
    quillow::with_default(recorder.clone(), || {
        let span = quillow::span!(Level::DEBUG, "hidden", n = count());
        assert!(span.is_disabled());
        quillow::event!(Level::TRACE, n = count(), "hidden {}", count());
        // The body of the synchronous template still runs, without the span.
        assert_eq!(sync_no_events(1, "s", &calls), 2);
        let shown = quillow::span!(Level::INFO, "shown", n = count());
        assert!(!shown.is_disabled());
    });
    assert_eq!(calls.get(), 1, "only the INFO span evaluated its field");
    assert_eq!(recorder.spans().len(), 1);
    // Without any subscriber the same holds.
    let span = quillow::span!(Level::ERROR, "nobody", n = count());
    assert!(span.is_disabled());
    assert_eq!(calls.get(), 1);
}

#[test]
fn direct_types_are_recorded_as_values_and_others_through_formatting() {
    use quillow::testing::FieldValue;
    use std::num::{NonZeroI64, NonZeroU8, NonZeroUsize, Wrapping};
    let recorder = Recorder::new();
    quillow::with_default(recorder.clone(), || {
        let s: &str = "text";
        let owned = String::from("owned");
        let nested: &&mut String = &&mut String::from("deep");
        let (nz_u8, nz_i64, nz_usize) = (
            NonZeroU8::new(8).unwrap(),
            NonZeroI64::new(-64).unwrap(),
            NonZeroUsize::new(1).unwrap(),
        );
        let wrapping = Wrapping(250u8);
        let (big, small, float) = (u128::MAX, i128::MIN, 0.5f32);
        let c = 'c';
        quillow::event!(
            Level::INFO,
            s = s,
            owned = owned,
            nested = nested,
            nz_u8 = nz_u8,
            nz_i64 = nz_i64,
            nz_usize = nz_usize,
            wrapping = wrapping,
            big = big,
            small = small,
            float = float,
            flag = false,
            c = c,
            point = field::debug(Point { x: 1 }),
            shown = field::display(1.25)
        );
    });
    let event = recorder.event(0);
    let expected = [
        ("s", FieldValue::Str("text".into())),
        ("owned", FieldValue::Str("owned".into())),
        ("nested", FieldValue::Str("deep".into())),
        ("nz_u8", FieldValue::U64(8)),
        ("nz_i64", FieldValue::I64(-64)),
        ("nz_usize", FieldValue::U64(1)),
        ("wrapping", FieldValue::U64(250)),
        ("big", FieldValue::U128(u128::MAX)),
        ("small", FieldValue::I128(i128::MIN)),
        ("float", FieldValue::F64(0.5)),
        ("flag", FieldValue::Bool(false)),
        ("c", FieldValue::Debug("'c'".into())),
        ("point", FieldValue::Debug("Point { x: 1 }".into())),
        ("shown", FieldValue::Debug("1.25".into())),
    ];
    for (name, value) in expected.iter() {
        let recorded = event
            .field(name)
            .unwrap_or_else(|| panic!("no field {}", name));
        // Compare the variant too: a string must not arrive as formatted text.
        assert_eq!(
            format!("{:?}", recorded),
            format!("{:?}", value),
            "field {}",
            name
        );
    }
}

#[test]
fn parents_accept_none_spans_and_ids() {
    let recorder = Recorder::new();
    quillow::with_default(recorder.clone(), || {
        let root = quillow::span!(Level::INFO, "root");
        let _entered = root.enter();
        let by_ref = quillow::span!(parent: &root, Level::INFO, "by_ref");
        let by_value = quillow::span!(parent: root.clone(), Level::INFO, "by_value");
        let by_id = quillow::span!(parent: root.id().unwrap(), Level::INFO, "by_id");
        let by_option = quillow::span!(parent: by_id.id(), Level::INFO, "by_option");
        let contextual = quillow::span!(Level::INFO, "contextual");
        let orphan = quillow::span!(parent: None, Level::INFO, "orphan");
        let disabled_parent = quillow::span!(parent: &Span::none(), Level::INFO, "disabled_parent");
        quillow::event!(parent: &by_ref, Level::INFO, "child event");
        quillow::event!(target: "t", parent: None, Level::INFO, "root event");
        drop((
            by_ref,
            by_value,
            by_option,
            contextual,
            orphan,
            disabled_parent,
        ));
    });
    let cases = [
        ("root", None),
        ("by_ref", Some("root")),
        ("by_value", Some("root")),
        ("by_id", Some("root")),
        ("by_option", Some("by_id")),
        ("contextual", Some("root")),
        ("orphan", None),
        ("disabled_parent", None),
    ];
    for (name, parent) in cases.iter() {
        recorder.span(name).assert_parent(*parent);
    }
    recorder
        .event(0)
        .assert_parent(Some("by_ref"))
        .assert_stack(&["root"]);
    recorder.event(1).assert_parent(None).assert_target("t");
}

#[test]
fn follows_from_accepts_every_kind_of_cause() {
    let recorder = Recorder::new();
    quillow::with_default(recorder.clone(), || {
        let a = quillow::span!(Level::INFO, "a");
        let b = quillow::span!(Level::INFO, "b");
        let c = quillow::span!(Level::INFO, "c");
        let d = quillow::span!(Level::INFO, "d");
        let span = quillow::span!(Level::INFO, "effect");
        for cause in [&a, &b] {
            span.follows_from(cause);
        }
        for cause in vec![c.clone()] {
            span.follows_from(cause);
        }
        for cause in [d.id(), None] {
            span.follows_from(cause);
        }
        for cause in [a.id().unwrap()] {
            span.follows_from(cause);
        }
        span.follows_from(&Span::none());
        // A disabled span records no link.
        Span::none().follows_from(&a);
    });
    recorder
        .span("effect")
        .assert_follows_from(&["a", "b", "c", "d", "a"]);
}

#[test]
fn record_fills_declared_fields_and_in_scope_enters() {
    let recorder = Recorder::new();
    quillow::with_default(recorder.clone(), || {
        let span = quillow::span!(
            Level::INFO,
            "work",
            result = field::Empty,
            r#type = field::Empty
        );
        let value = span.in_scope(|| {
            quillow::event!(Level::INFO, "inside");
            6 * 7
        });
        span.record("result", value)
            .record("type", "answer")
            .record("missing", 1);
    });
    recorder
        .span("work")
        .assert_field("result", 42)
        .assert_field("type", "answer")
        .assert_no_field("missing")
        .assert_entered(1);
    recorder.event(0).assert_stack(&["work"]);
}

#[test]
fn level_shortcuts_take_the_same_prefixes() {
    let recorder = Recorder::new();
    quillow::with_default(recorder.clone(), || {
        let parent = quillow::info_span!(target: "t", parent: None, "parent", a = 1);
        quillow::trace!(target: "t", parent: &parent, n = 1);
        quillow::debug!(parent: &parent, "two {}", 2);
        quillow::info!(target: "t", "three");
        quillow::warn!(?parent);
        quillow::error!();
        let child = quillow::debug_span!(parent: &parent, "child");
        let _s = (
            quillow::trace_span!("t"),
            quillow::warn_span!(target: "w", "w"),
            quillow::error_span!("e",),
        );
        drop(child);
    });
    let expected = [
        (Level::TRACE, Some("parent")),
        (Level::DEBUG, Some("parent")),
        (Level::INFO, None),
        (Level::WARN, None),
        (Level::ERROR, None),
    ];
    let events = recorder.events();
    assert_eq!(events.len(), expected.len());
    for (event, (level, parent)) in events.iter().zip(expected.iter()) {
        event.assert_level(*level).assert_parent(*parent);
    }
    events[1].assert_message("two 2");
    recorder
        .span("parent")
        .assert_target("t")
        .assert_level(Level::INFO)
        .assert_parent(None);
    recorder
        .span("child")
        .assert_level(Level::DEBUG)
        .assert_parent(Some("parent"));
    recorder
        .span("w")
        .assert_target("w")
        .assert_level(Level::WARN);
    recorder.span("e").assert_level(Level::ERROR);
}
