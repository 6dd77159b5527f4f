//! The level filter of the console, read from directives such as `my_crate=trace,info`.

use super::filter_directive::{parse_directive, split_directives};
use crate::core::level::{Level, LevelFilter};
use crate::core::metadata::Metadata;
use std::fmt;

/// Which targets print at which levels.
///
/// A filter is a default level plus per-target levels. A target directive applies to its
/// own module path and every path below it (`app` covers `app::db`, not `application`); the
/// longest matching directive wins.
///
/// A filter decides from a callsite's target and level alone. Directives that name a span or
/// a field (`app[span]=trace`, `app{x}=debug`, `[span{x=1}]=info`) are therefore reported as
/// unreadable and skipped rather than accepted: matching them needs the spans entered around
/// each callsite, which a filter does not see, so they would silently never match.
///
/// ```
/// use quillow::console::Filter;
/// use quillow::{Level, LevelFilter};
///
/// let filter = Filter::parse("warn,app=debug,app::db=off").unwrap();
/// assert!(filter.enabled_for("app::http", Level::DEBUG));
/// assert!(!filter.enabled_for("app::db::pool", Level::ERROR));
/// assert!(!filter.enabled_for("other", Level::INFO));
/// assert_eq!(filter.max_level(), LevelFilter::DEBUG);
/// ```
#[derive(Clone, Debug, PartialEq)]
pub struct Filter {
    default: LevelFilter,
    // Target directives, longest target first, so the first match is the most specific.
    targets: Vec<(String, LevelFilter)>,
}

/// A directive that could not be read.
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct FilterError {
    directive: String,
    reason: String,
}

impl FilterError {
    /// The directive as written.
    pub fn directive(&self) -> &str {
        &self.directive
    }
}

impl fmt::Display for FilterError {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(
            f,
            "invalid filter directive `{}`: {}",
            self.directive, self.reason
        )
    }
}

impl std::error::Error for FilterError {}

/// The environment variable read by [`Filter::from_env`].
pub const ENV_VAR: &str = "QUILLOW_LOG";

/// The variable [`Filter::from_env`] reads when [`ENV_VAR`] is unset, as Rust programs
/// conventionally do.
pub const FALLBACK_ENV_VAR: &str = "RUST_LOG";

impl Filter {
    /// A filter that lets `default` pass for every target.
    pub fn new(default: LevelFilter) -> Filter {
        Filter {
            default,
            targets: Vec::new(),
        }
    }

    /// Adds a directive for `target` and the paths below it.
    ///
    /// ```
    /// use quillow::{console::Filter, Level, LevelFilter};
    /// let filter = Filter::new(LevelFilter::OFF).with_target("app", LevelFilter::INFO);
    /// assert!(filter.enabled_for("app", Level::INFO));
    /// ```
    pub fn with_target(mut self, target: &str, level: LevelFilter) -> Filter {
        self.targets.retain(|(existing, _)| existing != target);
        self.targets.push((target.to_owned(), level));
        // Stable, so among equal lengths the order of writing is kept.
        self.targets
            .sort_by_key(|(target, _)| std::cmp::Reverse(target.len()));
        self
    }

    /// Reads comma-separated directives: `LEVEL` sets the default, `TARGET=LEVEL` the level
    /// of a target, and a bare `TARGET` means `TARGET=trace`. Levels are the words `off`,
    /// `error`, `warn`, `info`, `debug` and `trace`, in any case. Numbers are refused: in
    /// `#[instrument(level = N)]` 1 is TRACE and 5 is ERROR, so a filter's number could only
    /// be read one way or the other by mistake. Blanks around a directive and around its `=`
    /// are ignored, and a later directive for the same target (or the default) replaces an
    /// earlier one. A bare word that looks like a misspelled level (`debgu`, `warning`) is an
    /// error rather than a target that never matches; `debgu=trace` names such a target.
    /// Wildcards (`*`) are errors too: a target already covers the paths below it. Targets that no directive names print errors only, unless a default is
    /// given. The first bad directive is an error.
    ///
    /// ```
    /// use quillow::console::Filter;
    /// assert!(Filter::parse("my_crate=trace,info").is_ok());
    /// let error = Filter::parse("info,db=loud").unwrap_err();
    /// assert_eq!(error.directive(), "db=loud");
    /// ```
    pub fn parse(directives: &str) -> Result<Filter, FilterError> {
        let (filter, mut errors) = Filter::parse_lenient(directives);
        if errors.is_empty() {
            Ok(filter)
        } else {
            Err(errors.remove(0))
        }
    }

    /// Reads directives like [`Filter::parse`], skipping bad ones; returns the filter made of
    /// the good ones and an error for each bad one.
    pub fn parse_lenient(directives: &str) -> (Filter, Vec<FilterError>) {
        let mut filter = Filter::new(LevelFilter::ERROR);
        let mut errors = Vec::new();
        for directive in split_directives(directives) {
            match parse_directive(directive) {
                Ok((None, level)) => filter.default = level,
                Ok((Some(target), level)) => filter = filter.with_target(target, level),
                Err(reason) => errors.push(FilterError {
                    directive: directive.to_owned(),
                    reason,
                }),
            }
        }
        (filter, errors)
    }

    /// The filter of the `QUILLOW_LOG` environment variable, or of `RUST_LOG` when
    /// `QUILLOW_LOG` is unset or empty, or `info` when both are. Bad directives are reported
    /// on standard error and skipped, so that a typo neither stops the program nor silently
    /// changes what it prints.
    pub fn from_env() -> Filter {
        for variable in [ENV_VAR, FALLBACK_ENV_VAR] {
            match std::env::var(variable) {
                Ok(value) if !value.trim().is_empty() => {
                    let (filter, errors) = Filter::parse_lenient(&value);
                    for error in errors {
                        eprintln!("quillow: {}={:?}: {}", variable, value, error);
                    }
                    return filter;
                }
                _ => {}
            }
        }
        Filter::new(LevelFilter::INFO)
    }

    /// True when events and spans of `level` under `target` pass.
    pub fn enabled_for(&self, target: &str, level: Level) -> bool {
        level <= self.level_for(target)
    }

    /// True when the callsite passes.
    pub fn enabled(&self, metadata: &Metadata) -> bool {
        self.enabled_for(metadata.target(), *metadata.level())
    }

    fn level_for(&self, target: &str) -> LevelFilter {
        self.targets
            .iter()
            .find(|(prefix, _)| covers(prefix, target))
            .map_or(self.default, |(_, level)| *level)
    }

    /// The most verbose level any target may print.
    pub fn max_level(&self) -> LevelFilter {
        self.targets
            .iter()
            .map(|(_, level)| *level)
            .fold(self.default, LevelFilter::max)
    }
}

fn covers(prefix: &str, target: &str) -> bool {
    match target.strip_prefix(prefix) {
        Some(rest) => rest.is_empty() || rest.starts_with("::"),
        None => false,
    }
}

#[cfg(test)]
mod tests {
    use super::*;

    #[test]
    fn directives_select_levels_per_target() {
        // (directives, target, level, passes)
        let cases = [
            ("debug", "any", Level::DEBUG, true),
            ("debug", "any", Level::TRACE, false),
            ("my_crate=trace,info", "my_crate", Level::TRACE, true),
            (
                "my_crate=trace,info",
                "my_crate::deep::module",
                Level::TRACE,
                true,
            ),
            ("my_crate=trace,info", "my_crate_two", Level::DEBUG, false),
            ("my_crate=trace,info", "other", Level::INFO, true),
            ("my_crate=trace", "other", Level::WARN, false),
            ("my_crate=trace", "other", Level::ERROR, true),
            ("app", "app::x", Level::TRACE, true),
            ("app=info,app::db=warn", "app::db", Level::INFO, false),
            ("app::db=warn,app=info", "app::db", Level::INFO, false),
            ("app=info,app::db=warn", "app::dbx", Level::INFO, true),
            ("APP=Info, off", "APP", Level::INFO, true),
            ("app=error,app=debug", "app", Level::DEBUG, true),
            ("app = debug , warn", "app", Level::DEBUG, true),
            ("", "any", Level::ERROR, true),
            ("", "any", Level::WARN, false),
            ("http.access=debug", "http.access", Level::DEBUG, true),
            // Words near a level that are plausible names stay targets.
            ("warp,errors,tracer", "warp", Level::TRACE, true),
            ("warp,errors,tracer", "tracer", Level::TRACE, true),
            ("debgu=trace", "debgu", Level::TRACE, true),
        ];
        for (directives, target, level, passes) in cases.iter() {
            let filter = Filter::parse(directives).unwrap();
            assert_eq!(
                filter.enabled_for(target, *level),
                *passes,
                "{:?} {} {:?}",
                directives,
                target,
                level
            );
        }
    }

    #[test]
    fn bad_directives_are_reported_and_the_rest_kept() {
        let cases = [
            ("app=verbose", "app=verbose"),
            ("=info", "=info"),
            ("info,app:db=debug", "app:db=debug"),
            ("app db", "app db"),
            ("a=b=c", "a=b=c"),
            ("app::=info", "app::=info"),
            ("app==debug", "app==debug"),
            ("*=debug", "*=debug"),
            ("info,app::*", "app::*"),
            ("debgu", "debgu"),
            ("WARNING", "WARNING"),
            ("app=trace,inf", "inf"),
            ("\"debug\"", "\"debug\""),
            ("'app'=info", "'app'=info"),
        ];
        for (directives, bad) in cases.iter() {
            let error = Filter::parse(directives).unwrap_err();
            assert_eq!(error.directive(), *bad, "{:?}", directives);
        }
        let (filter, errors) = Filter::parse_lenient("debug,app=loud,db=warn");
        assert_eq!(errors.len(), 1);
        assert_eq!(
            filter,
            Filter::new(LevelFilter::DEBUG).with_target("db", LevelFilter::WARN)
        );
        assert!(errors[0].to_string().contains("unknown level `loud`"));

        // Each message says what to write instead.
        let messages = [
            ("a=b=c", "more than one `=`"),
            ("*=debug", "wildcards are not supported"),
            ("\"debug\"", "quotes are not part of a directive"),
            (
                "debgu",
                "`debgu` is not a level: write off, error, warn, info, debug or trace, \
                 or `debgu=trace` for the target of that name",
            ),
        ];
        for (directive, message) in messages.iter() {
            let error = Filter::parse(directive).unwrap_err().to_string();
            assert!(error.contains(message), "{}: {}", directive, error);
        }
    }

    // The error of `directive` written between two good ones, which must both be kept.
    fn the_error_among_good_directives(directive: &str) -> FilterError {
        let (filter, mut errors) = Filter::parse_lenient(&format!("warn,{},db=info", directive));
        assert_eq!(
            filter,
            Filter::new(LevelFilter::WARN).with_target("db", LevelFilter::INFO),
            "{}",
            directive
        );
        assert_eq!(errors.len(), 1, "{}: {:?}", directive, errors);
        assert_eq!(errors[0].directive(), directive);
        errors.remove(0)
    }

    #[test]
    fn numeric_levels_are_refused_naming_the_level_words() {
        for directive in ["5", "0", "app=1", "app=0", "app=-1", "app=3u8", "+2"].iter() {
            let message = the_error_among_good_directives(directive).to_string();
            assert!(
                message.contains("write off, error, warn, info, debug or trace instead")
                    && message.contains("reads 1 as trace and 5 as error"),
                "{}",
                message
            );
        }
        // The word `off` stays, as does a target whose name merely contains digits.
        let filter = Filter::parse("off,h2=debug").unwrap();
        assert!(!filter.enabled_for("app", Level::ERROR));
        assert!(filter.enabled_for("h2", Level::DEBUG));
    }

    #[test]
    fn span_and_field_directives_are_reported_and_skipped() {
        let directives = [
            "app[span]=trace",
            "app{x}=debug",
            "[span]=info",
            "app[span{x=1}]=debug",
            "app[span{a=1,b=2}]=debug",
            "app[span]",
        ];
        for directive in directives.iter() {
            let message = the_error_among_good_directives(directive).to_string();
            assert!(
                message.contains(
                    "span and field directives (`target[span{field}]=level`) are not supported"
                ),
                "{}",
                message
            );
        }
    }

    #[test]
    fn max_level_is_the_most_verbose_directive() {
        assert_eq!(
            Filter::parse("warn,a=trace,b=off").unwrap().max_level(),
            LevelFilter::TRACE
        );
        assert_eq!(Filter::parse("off").unwrap().max_level(), LevelFilter::OFF);
        assert_eq!(
            Filter::parse("a=info").unwrap().max_level(),
            LevelFilter::INFO
        );
    }
}
