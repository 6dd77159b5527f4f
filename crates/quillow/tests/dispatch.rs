//! Scoped defaults, the interest cache and span handles.

use quillow::testing::Recorder;
use quillow::{Level, LevelFilter, Span};
use std::sync::{Arc, Barrier};
use std::thread;

fn emit(name: &'static str) {
    quillow::event!(Level::INFO, name = name);
}

#[test]
fn scoped_defaults_nest_and_end_with_their_scope() {
    let outer = Recorder::new();
    let inner = Recorder::new();
    quillow::with_default(outer.clone(), || {
        emit("first");
        quillow::with_default(inner.clone(), || emit("second"));
        emit("third");
        // A panic inside a scope still restores the previous default.
        let panicked = std::panic::catch_unwind(|| {
            quillow::with_default(inner.clone(), || panic!("boom"));
        });
        assert!(panicked.is_err());
        emit("fourth");
    });
    emit("unrecorded");
    let names = |recorder: &Recorder| -> Vec<String> {
        recorder
            .events()
            .iter()
            .map(|event| event.field("name").unwrap().to_string())
            .collect()
    };
    assert_eq!(names(&outer), ["\"first\"", "\"third\"", "\"fourth\""]);
    assert_eq!(names(&inner), ["\"second\""]);
}

#[test]
fn other_threads_keep_their_own_default() {
    let here = Recorder::new();
    let there = Recorder::new();
    let barrier = Arc::new(Barrier::new(2));
    let handle = {
        let there = there.clone();
        let barrier = barrier.clone();
        thread::spawn(move || {
            quillow::with_default(there, || {
                barrier.wait();
                emit("there");
                barrier.wait();
            })
        })
    };
    quillow::with_default(here.clone(), || {
        barrier.wait();
        emit("here");
        barrier.wait();
    });
    handle.join().unwrap();
    assert_eq!(here.events().len(), 1);
    here.event(0).assert_field("name", "here");
    assert_eq!(there.events().len(), 1);
    there.event(0).assert_field("name", "there");
}

#[test]
fn a_callsite_disabled_before_a_scope_is_enabled_inside_and_disabled_after() {
    fn make() -> Span {
        quillow::span!(Level::INFO, "cached")
    }
    // The first call caches "nobody is interested" (unless a parallel test has a scope).
    assert!(make().is_disabled());
    let recorder = Recorder::new();
    quillow::with_default(recorder.clone(), || assert!(!make().is_disabled()));
    assert!(make().is_disabled());
    // A scope that does not want the level leaves it disabled.
    quillow::with_default(Recorder::with_max_level(LevelFilter::WARN), || {
        assert!(make().is_disabled())
    });
    assert_eq!(recorder.spans().len(), 1);
}

#[test]
fn spans_report_to_the_subscriber_that_created_them() {
    let recorder = Recorder::new();
    let span = quillow::with_default(recorder.clone(), || quillow::span!(Level::INFO, "escaped"));
    // Used after the scope ended, the span still talks to its own subscriber.
    span.in_scope(|| {});
    let copy = span.clone();
    drop(span);
    recorder.span("escaped").assert_entered(1);
    assert!(!recorder.span("escaped").closed, "a clone is still alive");
    drop(copy);
    recorder.span("escaped").assert_closed();
}

#[test]
fn current_span_follows_entering_and_guards_dropped_out_of_order() {
    let recorder = Recorder::new();
    quillow::with_default(recorder.clone(), || {
        let a = quillow::span!(Level::INFO, "a");
        let b = quillow::span!(Level::INFO, "b");
        let guard_a = a.enter();
        let guard_b = b.enter();
        assert_eq!(Span::current().id(), b.id());
        drop(guard_a);
        assert_eq!(
            Span::current().id(),
            b.id(),
            "exiting `a` keeps `b` current"
        );
        quillow::event!(Level::INFO, "only b");
        drop(guard_b);
        assert!(Span::current().is_disabled());
        let entered = a.clone().entered();
        assert_eq!(Span::current().id(), a.id());
        quillow::event!(Level::INFO, "entered a");
        let _a_again = entered.exit();
        assert!(Span::current().is_disabled());
    });
    recorder.event(0).assert_stack(&["b"]);
    recorder.event(1).assert_stack(&["a"]);
    recorder.span("a").assert_entered(2).assert_closed();
}

#[test]
fn level_enabled_reflects_the_live_subscribers() {
    // Other tests may run scopes in parallel, so only the scoped answers are certain.
    quillow::with_default(Recorder::with_max_level(LevelFilter::TRACE), || {
        assert!(quillow::level_enabled!(Level::TRACE));
        assert!(quillow::level_enabled!(Level::ERROR));
    });
}

// Threads open scopes of subscribers that want a callsite and of others that do not, all at
// once and over and over, while the cache widens and narrows around them: each subscriber
// gets exactly what it wants.
#[test]
fn every_thread_s_scoped_subscriber_gets_what_it_wants_while_scopes_come_and_go() {
    fn busy() -> bool {
        quillow::event!(Level::INFO, "busy");
        !quillow::span!(Level::INFO, "busy").is_disabled()
    }
    const THREADS: usize = 8;
    const ROUNDS: usize = 300;
    let start = Barrier::new(THREADS);
    thread::scope(|scope| {
        for index in 0..THREADS {
            let start = &start;
            scope.spawn(move || {
                let wants = index % 2 == 0;
                let level = if wants {
                    LevelFilter::INFO
                } else {
                    LevelFilter::WARN
                };
                start.wait();
                for round in 0..ROUNDS {
                    let recorder = Recorder::with_max_level(level);
                    let enabled = quillow::with_default(recorder.clone(), busy);
                    assert_eq!(enabled, wants, "thread {} round {}", index, round);
                    assert_eq!(recorder.events().len(), usize::from(wants));
                    // Outside any scope of this thread nothing is recorded, and the call may
                    // narrow the cache while the other threads' scopes come and go.
                    assert!(!busy(), "thread {} round {}", index, round);
                }
            });
        }
    });
}
