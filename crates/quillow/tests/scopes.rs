//! What a scope costs the callsite cache: a subscriber scoped again is not asked again about
//! every callsite, and once the scopes end the cache goes back to the global subscriber's
//! answers. In its own process, so that no other test's scope is open meanwhile.

use quillow::span::{Attributes, Id, Record};
use quillow::testing::Recorder;
use quillow::{Dispatch, Event, Interest, Level, LevelFilter, Metadata, Subscriber};
use std::sync::atomic::{AtomicUsize, Ordering};
use std::sync::Arc;

// A recorder that counts how often it is asked about a callsite, and whether it wants one.
struct Counting {
    asked: Arc<AtomicUsize>,
    enabled: Arc<AtomicUsize>,
    inner: Recorder,
}

impl Subscriber for Counting {
    fn register_callsite(&self, metadata: &'static Metadata) -> Interest {
        self.asked.fetch_add(1, Ordering::SeqCst);
        self.inner.register_callsite(metadata)
    }
    fn enabled(&self, metadata: &Metadata) -> bool {
        self.enabled.fetch_add(1, Ordering::SeqCst);
        self.inner.enabled(metadata)
    }
    fn max_level_hint(&self) -> Option<LevelFilter> {
        self.inner.max_level_hint()
    }
    fn new_span(&self, span: &Attributes<'_>) -> Id {
        self.inner.new_span(span)
    }
    fn record(&self, span: &Id, values: &Record<'_>) {
        self.inner.record(span, values)
    }
    fn record_follows_from(&self, span: &Id, follows: &Id) {
        self.inner.record_follows_from(span, follows)
    }
    fn event(&self, event: &Event<'_>) {
        Subscriber::event(&self.inner, event)
    }
    fn enter(&self, span: &Id) {
        self.inner.enter(span)
    }
    fn exit(&self, span: &Id) {
        self.inner.exit(span)
    }
}

fn emit() {
    quillow::event!(Level::INFO, "scoped");
}

#[test]
fn scopes_ask_a_subscriber_once_and_the_cache_narrows_after_them() {
    // Registered while nobody wants them.
    emit();
    assert!(quillow::span!(Level::DEBUG, "debug").is_disabled());
    assert!(!quillow::level_enabled!(Level::ERROR));

    let asked = Arc::new(AtomicUsize::new(0));
    let recorder = Recorder::new();
    let dispatch = Dispatch::new(Counting {
        asked: asked.clone(),
        enabled: Arc::new(AtomicUsize::new(0)),
        inner: recorder.clone(),
    });
    quillow::dispatch::with_dispatch(&dispatch, emit);
    let first = asked.load(Ordering::SeqCst);
    assert!(first >= 2, "asked about {} callsites", first);
    for _ in 0..100 {
        quillow::dispatch::with_dispatch(&dispatch, emit);
    }
    assert_eq!(
        asked.load(Ordering::SeqCst),
        first,
        "asked again by later scopes"
    );
    assert_eq!(recorder.events().len(), 101);

    // With no scope open, the first call that finds its callsite left to ask each time puts
    // the global subscriber's answers back: nothing is wanted, down to the level limit.
    emit();
    assert!(!quillow::level_enabled!(Level::ERROR));
    assert!(quillow::span!(Level::DEBUG, "debug").is_disabled());
    // Then a scope of the same subscriber asks it again.
    quillow::dispatch::with_dispatch(&dispatch, emit);
    assert!(asked.load(Ordering::SeqCst) > first);
    assert_eq!(recorder.events().len(), 102);

    // A program that runs under one scope: a callsite that first runs inside it, and that its
    // subscriber does not want, is skipped without asking it each time. (A span: with the
    // `log` feature, the default without a subscriber asks about each event.)
    let enabled = Arc::new(AtomicUsize::new(0));
    let only = Counting {
        asked: Arc::new(AtomicUsize::new(0)),
        enabled: enabled.clone(),
        inner: Recorder::with_max_level(LevelFilter::INFO),
    };
    quillow::with_default(only, || {
        for _ in 0..100 {
            assert!(quillow::span!(Level::DEBUG, "not wanted").is_disabled());
        }
    });
    let asked = enabled.load(Ordering::SeqCst);
    assert!(asked <= 2, "enabled asked {} times for 100 calls", asked);
}
