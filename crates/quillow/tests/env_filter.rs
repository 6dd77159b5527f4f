//! `QUILLOW_LOG` configures the console. One test in its own process, since it changes the
//! environment.

use quillow::console::{Console, Filter, ENV_VAR};
use quillow::{Level, LevelFilter};

#[test]
fn the_environment_variable_sets_the_filter() {
    std::env::remove_var(ENV_VAR);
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
}
