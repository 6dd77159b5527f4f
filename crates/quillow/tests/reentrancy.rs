//! Subscribers that call back into the runtime while it asks them about a callsite. In
//! its own process: the rebuild that a scope triggers asks every live subscriber, on the
//! thread that opens the scope, so its events would reach the tests running beside it.

use quillow::testing::Recorder;
use quillow::{Level, Subscriber};
use std::thread;

// Emits an event while being asked about a callsite, which re-enters the registry.
struct ChattyRegistration(Recorder);

impl quillow::Subscriber for ChattyRegistration {
    fn register_callsite(&self, metadata: &'static quillow::Metadata) -> quillow::Interest {
        quillow::event!(Level::INFO, "registering");
        if metadata.is_span() {
            quillow::Interest::always()
        } else {
            quillow::Interest::sometimes()
        }
    }
    fn enabled(&self, metadata: &quillow::Metadata) -> bool {
        self.0.enabled(metadata)
    }
    fn new_span(&self, attributes: &quillow::span::Attributes<'_>) -> quillow::span::Id {
        self.0.new_span(attributes)
    }
    fn record(&self, span: &quillow::span::Id, values: &quillow::span::Record<'_>) {
        self.0.record(span, values)
    }
    fn record_follows_from(&self, span: &quillow::span::Id, follows: &quillow::span::Id) {
        self.0.record_follows_from(span, follows)
    }
    fn event(&self, event: &quillow::Event<'_>) {
        Subscriber::event(&self.0, event)
    }
    fn enter(&self, span: &quillow::span::Id) {
        self.0.enter(span)
    }
    fn exit(&self, span: &quillow::span::Id) {
        self.0.exit(span)
    }
}

#[test]
fn a_subscriber_that_emits_while_registering_does_not_deadlock() {
    let recorder = Recorder::new();
    let subscriber = ChattyRegistration(recorder.clone());
    let (done, finished) = std::sync::mpsc::channel();
    thread::spawn(move || {
        quillow::with_default(subscriber, || {
            let span = quillow::span!(Level::INFO, "registered");
            span.in_scope(|| quillow::event!(Level::INFO, "inside"));
        });
        done.send(()).unwrap();
    });
    finished
        .recv_timeout(std::time::Duration::from_secs(10))
        .expect("the subscriber deadlocked");
    recorder.span("registered").assert_entered(1);
    let inside = recorder
        .events()
        .into_iter()
        .find(|e| e.message().as_deref() == Some("inside"));
    inside
        .expect("the event inside the span was recorded")
        .assert_stack(&["registered"]);
}
