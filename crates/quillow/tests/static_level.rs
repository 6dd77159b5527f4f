//! The compile-time level limit. Run once plainly and once with
//! `--features max_level_info` (and `--release --features release_max_level_warn`).

use quillow::testing::Recorder;
use quillow::{Level, LevelFilter, STATIC_MAX_LEVEL};
use std::cell::Cell;

// The limit this build was compiled with, worked out from the features independently of
// the crate's own selection.
fn expected_limit() -> LevelFilter {
    if cfg!(all(
        not(debug_assertions),
        feature = "release_max_level_warn"
    )) {
        LevelFilter::WARN
    } else if cfg!(feature = "max_level_info") {
        LevelFilter::INFO
    } else {
        LevelFilter::TRACE
    }
}

#[test]
fn levels_above_the_limit_record_nothing_and_evaluate_nothing() {
    assert_eq!(STATIC_MAX_LEVEL, expected_limit());
    let evaluated = Cell::new(0);
    let count = || {
        evaluated.set(evaluated.get() + 1);
        0
    };
    let recorder = Recorder::new();
    quillow::with_default(recorder.clone(), || {
        let levels = [
            Level::ERROR,
            Level::WARN,
            Level::INFO,
            Level::DEBUG,
            Level::TRACE,
        ];
        for level in levels.iter() {
            let enabled = *level <= STATIC_MAX_LEVEL;
            let span = match *level {
                Level::ERROR => quillow::span!(Level::ERROR, "s", n = count()),
                Level::WARN => quillow::span!(Level::WARN, "s", n = count()),
                Level::INFO => quillow::span!(Level::INFO, "s", n = count()),
                Level::DEBUG => quillow::span!(Level::DEBUG, "s", n = count()),
                _ => quillow::span!(Level::TRACE, "s", n = count()),
            };
            assert_eq!(!span.is_disabled(), enabled, "{:?}", level);
            assert_eq!(quillow::level_enabled!(*level), enabled, "{:?}", level);
        }
    });
    let compiled_in = [
        Level::ERROR,
        Level::WARN,
        Level::INFO,
        Level::DEBUG,
        Level::TRACE,
    ]
    .iter()
    .filter(|level| **level <= expected_limit())
    .count();
    assert_eq!(evaluated.get(), compiled_in);
    assert_eq!(recorder.spans().len(), compiled_in);
}
