//! `QUILLOW_LOG` (or `RUST_LOG`) and `QUILLOW_SPAN_EVENTS` configure the console. One test
//! in its own process, since it changes the environment.

use quillow::console::{
    Console, Filter, SpanEvents, ENV_VAR, FALLBACK_ENV_VAR, SPAN_EVENTS_ENV_VAR,
};
use quillow::{Level, LevelFilter};

#[test]
fn the_environment_variables_set_the_filter_and_the_lifecycle_lines() {
    std::env::remove_var(ENV_VAR);
    std::env::remove_var(FALLBACK_ENV_VAR);
    assert_eq!(
        Filter::from_env(),
        Filter::new(LevelFilter::INFO),
        "unset means info"
    );

    std::env::set_var(ENV_VAR, "my_crate=trace,info");
    let filter = Filter::from_env();
    assert!(filter.enabled_for("my_crate::x", Level::TRACE));
    assert!(filter.enabled_for("other", Level::INFO));
    assert!(!filter.enabled_for("other", Level::DEBUG));

    // A bad directive is skipped (and reported on standard error); the good ones stay.
    std::env::set_var(ENV_VAR, "debug,db=verbose");
    assert_eq!(Filter::from_env(), Filter::new(LevelFilter::DEBUG));

    std::env::set_var(ENV_VAR, "warn");
    let console = Console::builder().with_writer(std::io::sink()).build();
    quillow::with_default(console, || {
        assert!(quillow::span!(Level::INFO, "below").is_disabled());
        assert!(!quillow::span!(Level::WARN, "at").is_disabled());
    });

    // RUST_LOG counts while QUILLOW_LOG is unset or empty, and only then.
    std::env::set_var(FALLBACK_ENV_VAR, "app=trace,error");
    std::env::set_var(ENV_VAR, "");
    let filter = Filter::from_env();
    assert!(filter.enabled_for("app::db", Level::TRACE));
    assert!(!filter.enabled_for("other", Level::WARN));
    std::env::remove_var(ENV_VAR);
    assert_eq!(Filter::from_env(), filter);
    std::env::set_var(ENV_VAR, "debug");
    assert_eq!(Filter::from_env(), Filter::new(LevelFilter::DEBUG));

    std::env::remove_var(SPAN_EVENTS_ENV_VAR);
    assert_eq!(SpanEvents::from_env(), SpanEvents::NONE);
    std::env::set_var(SPAN_EVENTS_ENV_VAR, "close");
    assert_eq!(SpanEvents::from_env(), SpanEvents::CLOSE);
    // An unknown word is reported and skipped.
    std::env::set_var(SPAN_EVENTS_ENV_VAR, "New,closing");
    assert_eq!(SpanEvents::from_env(), SpanEvents::NEW);
}
