//! The global default: set once, seen by every thread, and callsites that ran before it
//! was set are asked again.

use quillow::testing::Recorder;
use quillow::{Level, LevelFilter};

fn work() -> bool {
    !quillow::span!(Level::DEBUG, "work").is_disabled()
}

#[test]
fn the_global_default_is_set_once_and_reaches_every_thread() {
    // Before: nobody is interested, and the level check says so.
    assert!(!work());
    assert!(!quillow::level_enabled!(Level::ERROR));

    let recorder = Recorder::with_max_level(LevelFilter::DEBUG);
    quillow::set_global_default(recorder.clone()).unwrap();
    let second = quillow::set_global_default(Recorder::new());
    assert!(second.is_err());
    assert!(second.unwrap_err().to_string().contains("already"));

    assert!(
        work(),
        "the callsite cached before the global default was asked again"
    );
    assert!(std::thread::spawn(work).join().unwrap());
    assert!(quillow::level_enabled!(Level::DEBUG));
    assert!(!quillow::level_enabled!(Level::TRACE));
    assert_eq!(recorder.spans().len(), 2);

    // A scope overrides the global default on its thread only.
    let scoped = Recorder::new();
    quillow::with_default(scoped.clone(), || assert!(work()));
    assert_eq!(scoped.spans().len(), 1);
    assert_eq!(recorder.spans().len(), 2);
    assert!(work());
    assert_eq!(recorder.spans().len(), 3);
}
