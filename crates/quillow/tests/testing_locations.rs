//! A failed assertion of `quillow::testing` reports the test's own line as the place of the
//! panic, not a line of the recorder. One test in its own process, since it replaces the
//! panic hook.

use quillow::testing::Recorder;
use quillow::{event, span, Level};
use std::panic::{self, AssertUnwindSafe};
use std::sync::Mutex;

static LAST_PANIC: Mutex<Option<(String, u32)>> = Mutex::new(None);

// The file and line the panic hook is told about when `assertion` fails.
fn panic_location(assertion: &dyn Fn()) -> (String, u32) {
    let previous_hook = panic::take_hook();
    panic::set_hook(Box::new(|info| {
        if let Some(location) = info.location() {
            *LAST_PANIC.lock().unwrap() = Some((location.file().to_owned(), location.line()));
        }
    }));
    let result = panic::catch_unwind(AssertUnwindSafe(assertion));
    panic::set_hook(previous_hook);
    assert!(result.is_err(), "the assertion should fail");
    let location = LAST_PANIC.lock().unwrap().take();
    location.expect("the panic hook saw no location")
}

// A case: the line it is written on and the failing assertion written there.
macro_rules! case {
    ($assertion:expr) => {
        (
            line!(),
            Box::new(|| {
                let _ = $assertion;
            }) as Box<dyn Fn() + '_>,
        )
    };
}

#[test]
fn failed_assertions_point_at_the_line_of_the_test() {
    let recorder = Recorder::new();
    let _still_open = quillow::with_default(recorder.clone(), || {
        let cause = span!(Level::INFO, "cause");
        let span = span!(Level::INFO, "s", x = 1);
        span.follows_from(&cause);
        span.in_scope(|| event!(Level::WARN, y = 2, "m"));
        span
    });
    let span = recorder.span("s");
    let event = recorder.event(0);

    let cases = vec![
        case!(span.assert_field("x", 2)),
        case!(span.assert_field("missing", 2)),
        case!(span.assert_no_field("x")),
        case!(span.assert_parent(Some("p"))),
        case!(span.assert_level(Level::ERROR)),
        case!(span.assert_target("elsewhere")),
        case!(span.assert_entered(2)),
        case!(span.assert_follows_from(&[])),
        case!(span.assert_field("x", 1).assert_closed()),
        case!(event.assert_field("y", 3)),
        case!(event.assert_field("missing", 3)),
        case!(event.assert_no_field("y")),
        case!(event.assert_message("other")),
        case!(event.assert_level(Level::ERROR)),
        case!(event.assert_target("elsewhere")),
        case!(event.assert_stack(&[])),
        case!(event.assert_parent(None)),
        case!(recorder.span("missing")),
        case!(recorder.event(5)),
        case!(recorder.assert_actions(&[])),
    ];

    for (line, assertion) in cases.iter() {
        assert_eq!(
            panic_location(assertion),
            (file!().to_owned(), *line),
            "the case written on line {}",
            line
        );
    }
}
