//! A subscriber that panics in any one of its callbacks: the panic reaches the caller, where
//! `catch_unwind` takes it, other threads go on recording, and the runtime keeps working.
//! The test command runs this file in a loop, since the faults it guards against depend on
//! how the threads interleave.

use quillow::span::{Attributes, Id, Record};
use quillow::testing::Recorder;
use quillow::{field, Event, Interest, Level, LevelFilter, Metadata, Span, Subscriber};
use std::panic::{catch_unwind, AssertUnwindSafe};
use std::sync::atomic::{AtomicBool, Ordering};
use std::sync::Arc;
use std::thread;

/// A recorder that panics in each callback named in `at`. Its callsite registration asks
/// `enabled` when `registration_asks_enabled` is set (as the trait's default does), and leaves
/// the decision to each call otherwise.
struct PanicsIn {
    at: &'static [&'static str],
    registration_asks_enabled: bool,
    inner: Recorder,
}

impl PanicsIn {
    fn check(&self, callback: &str) {
        if self.at.contains(&callback) {
            panic!("{} panicked", callback);
        }
    }
}

impl Subscriber for PanicsIn {
    fn register_callsite(&self, metadata: &'static Metadata) -> Interest {
        self.check("register_callsite");
        if !self.registration_asks_enabled {
            Interest::sometimes()
        } else if self.enabled(metadata) {
            Interest::always()
        } else {
            Interest::never()
        }
    }
    fn enabled(&self, metadata: &Metadata) -> bool {
        self.check("enabled");
        self.inner.enabled(metadata)
    }
    fn max_level_hint(&self) -> Option<LevelFilter> {
        self.check("max_level_hint");
        None
    }
    fn new_span(&self, attributes: &Attributes<'_>) -> Id {
        self.check("new_span");
        self.inner.new_span(attributes)
    }
    fn record(&self, span: &Id, values: &Record<'_>) {
        self.check("record");
        self.inner.record(span, values)
    }
    fn record_follows_from(&self, span: &Id, follows: &Id) {
        self.check("record_follows_from");
        self.inner.record_follows_from(span, follows)
    }
    fn event(&self, event: &Event<'_>) {
        self.check("event");
        Subscriber::event(&self.inner, event)
    }
    fn enter(&self, span: &Id) {
        self.check("enter");
        self.inner.enter(span)
    }
    fn exit(&self, span: &Id) {
        self.check("exit");
        self.inner.exit(span)
    }
    fn clone_span(&self, id: &Id) -> Id {
        self.check("clone_span");
        self.inner.clone_span(id)
    }
    fn try_close(&self, id: Id) -> bool {
        self.check("try_close");
        self.inner.try_close(id)
    }
    fn current_span(&self) -> Option<(Id, &'static Metadata)> {
        self.check("current_span");
        self.inner.current_span()
    }
}

const CALLBACKS: &[&str] = &[
    "register_callsite",
    "enabled",
    "max_level_hint",
    "new_span",
    "record",
    "record_follows_from",
    "event",
    "enter",
    "exit",
    "clone_span",
    "try_close",
    "current_span",
];

/// Calls every callback at least once; `then_panic` makes the work itself panic while the span
/// is entered, so that `exit` and `try_close` run during unwinding.
fn work(then_panic: bool) {
    let span = quillow::span!(Level::INFO, "work", n = field::Empty);
    span.record("n", 1);
    let cause = quillow::span!(Level::INFO, "cause");
    span.follows_from(&cause);
    let again = span.clone();
    {
        let _entered = span.enter();
        let _current = Span::current();
        quillow::event!(Level::INFO, "inside");
        if then_panic {
            panic!("the work panicked");
        }
    }
    drop(again);
}

fn message(payload: Box<dyn std::any::Any + Send>) -> String {
    match payload.downcast::<String>() {
        Ok(text) => *text,
        Err(payload) => payload.downcast_ref::<&str>().unwrap_or(&"?").to_string(),
    }
}

/// The runtime still records everything for a well-behaved subscriber.
fn assert_works() {
    let recorder = Recorder::new();
    quillow::with_default(recorder.clone(), || work(false));
    recorder
        .span("work")
        .assert_field("n", 1)
        .assert_follows_from(&["cause"])
        .assert_entered(1);
    recorder.event(0).assert_stack(&["work"]);
    assert!(recorder.actions().contains(&"close work".to_string()));
}

/// Another thread records with its own subscriber until `stop` is set, and checks each round.
fn bystander(stop: Arc<AtomicBool>) -> thread::JoinHandle<usize> {
    thread::spawn(move || {
        let mut rounds = 0;
        while !stop.load(Ordering::Relaxed) || rounds == 0 {
            assert_works();
            rounds += 1;
        }
        rounds
    })
}

#[test]
fn a_panic_in_any_callback_reaches_the_caller() {
    // The callsites are registered first, so that a scope of a subscriber that panics in
    // `register_callsite` asks it, here: had the other thread registered them while that scope
    // was open, the panic would have been dropped there, as it is none of that thread's.
    assert_works();
    let stop = Arc::new(AtomicBool::new(false));
    let other = bystander(stop.clone());
    let cases = CALLBACKS
        .iter()
        .map(|at| (at, false))
        .chain(Some((&"enabled", true)));
    for (at, registration_asks_enabled) in cases {
        let subscriber = PanicsIn {
            at: std::slice::from_ref(at),
            registration_asks_enabled,
            inner: Recorder::new(),
        };
        let result = catch_unwind(AssertUnwindSafe(|| {
            quillow::with_default(subscriber, || work(false))
        }));
        let payload = result.expect_err(at);
        assert_eq!(message(payload), format!("{} panicked", at));
        assert_works();
    }
    stop.store(true, Ordering::Relaxed);
    assert!(other.join().expect("the other thread was affected") > 0);
}

const PROBE: &str = "QUILLOW_PROBE_NESTED_PANIC";

// In the child process of `nested_panics_can_be_caught`: a destructor that catches a panic
// while the thread unwinds from another.
#[test]
fn nested_panic_probe() {
    struct CatchesInDrop;
    impl Drop for CatchesInDrop {
        fn drop(&mut self) {
            let _ = catch_unwind(|| panic!("inner"));
        }
    }
    if std::env::var_os(PROBE).is_some() {
        let _ = catch_unwind(|| {
            let _guard = CatchesInDrop;
            panic!("outer");
        });
    }
}

/// Whether this compiler lets a destructor catch a panic while the thread unwinds; older ones
/// (Rust 1.63) abort the process, so the probe runs in a child process.
fn nested_panics_can_be_caught() -> bool {
    std::process::Command::new(std::env::current_exe().unwrap())
        .args(["--exact", "nested_panic_probe", "--quiet"])
        .env(PROBE, "1")
        .output()
        .map_or(false, |output| output.status.success())
}

// The runtime's build script tells from the compiler's version whether a panic can be caught
// while another unwinds; a compiler it takes for a newer one than it is would abort in the
// cases below. Either way a subscriber is told that the spans a panic unwinds through are
// exited and closed.
#[test]
fn spans_a_panic_unwinds_through_are_exited_and_closed() {
    if quillow::dispatch::CATCHES_PANICS_WHILE_UNWINDING {
        assert!(nested_panics_can_be_caught());
    }
    let recorder = Recorder::new();
    let result = catch_unwind(AssertUnwindSafe(|| {
        quillow::with_default(recorder.clone(), || work(true))
    }));
    assert!(result.is_err());
    let actions = recorder.actions();
    for told in ["exit work", "close work"] {
        assert!(actions.iter().any(|a| a == told), "{}: {:?}", told, actions);
    }
}

/// Panics in the callbacks of `at`, one case each, in `work(then_panic)`: the panic that comes
/// out is the first, and the runtime and the other thread go on working.
fn assert_first_panic_comes_out(cases: &[&'static [&'static str]], then_panic: bool) {
    let stop = Arc::new(AtomicBool::new(false));
    let other = bystander(stop.clone());
    for &at in cases {
        let subscriber = PanicsIn {
            at,
            registration_asks_enabled: true,
            inner: Recorder::new(),
        };
        let result = catch_unwind(AssertUnwindSafe(|| {
            quillow::with_default(subscriber, || work(then_panic))
        }));
        let text = message(result.expect_err(at[0]));
        let first = if then_panic {
            "the work panicked".to_string()
        } else {
            format!("{} panicked", at[0])
        };
        assert!(
            text == first || text == format!("{} panicked", at[0]),
            "{:?}: {}",
            at,
            text
        );
        assert_works();
    }
    stop.store(true, Ordering::Relaxed);
    assert!(other.join().expect("the other thread was affected") > 0);
}

#[test]
fn a_panic_in_a_callback_while_unwinding_leaves_the_first_panic() {
    // Callbacks that run while the work's panic unwinds: the scope's end asks none, the
    // guard's exit and the handles' closing are told, and their panics dropped where the
    // compiler can catch a panic while another unwinds; elsewhere any second panic aborts, so
    // a subscriber that panics in those would abort whatever the runtime did.
    let mut cases: Vec<&'static [&'static str]> =
        vec![&["register_callsite"], &["max_level_hint"], &["enabled"]];
    if nested_panics_can_be_caught() {
        cases.extend([&["exit"] as &[&str], &["try_close"]]);
    } else {
        eprintln!("a panic caught while unwinding aborts here: exit and try_close not tested");
    }
    assert_first_panic_comes_out(&cases, true);
}

#[test]
fn a_subscriber_that_panics_again_while_its_panic_unwinds_leaves_the_first() {
    // The first panic starts in a callback outside any destructor, the second in the guard's
    // exit or a handle's closing on the way out: where the compiler cannot catch the second,
    // the subscriber is not called again while its panic unwinds.
    let mut cases: Vec<&'static [&'static str]> = Vec::new();
    for &first in &["event", "record", "clone_span", "enter"] {
        for &again in &["exit", "try_close"] {
            cases.push(Box::leak(Box::new([first, again])));
        }
    }
    assert_first_panic_comes_out(&cases, false);
}
