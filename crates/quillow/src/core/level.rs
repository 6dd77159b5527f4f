//! Verbosity levels, level filters and the level limit fixed at compile time.

use core::cmp::Ordering;
use core::fmt;
use core::str::FromStr;
use core::sync::atomic::{AtomicUsize, Ordering as AtomicOrdering};

/// How important a span or an event is.
///
/// Levels are ordered by verbosity: `TRACE` is the most verbose and compares greatest,
/// `ERROR` the least verbose and compares smallest. A level passes a [`LevelFilter`] when it
/// is less than or equal to it.
///
/// ```
/// use quillow::{Level, LevelFilter};
///
/// assert!(Level::TRACE > Level::DEBUG);
/// assert!(Level::ERROR < Level::WARN);
/// assert!(Level::WARN <= LevelFilter::INFO);
/// assert!(Level::DEBUG > LevelFilter::INFO);
/// assert_eq!(Level::INFO.as_str(), "INFO");
/// ```
#[derive(Clone, Copy, PartialEq, Eq, Hash)]
pub struct Level(u8);

// The numeric encoding is shared by levels and filters: OFF is 0, ERROR 1 ... TRACE 5, so
// "enabled" is a single integer comparison.
const OFF: u8 = 0;
const ERROR: u8 = 1;
const WARN: u8 = 2;
const INFO: u8 = 3;
const DEBUG: u8 = 4;
const TRACE: u8 = 5;

impl Level {
    /// The most verbose level, for detail that is usually switched off.
    pub const TRACE: Level = Level(TRACE);
    /// Information useful while debugging.
    pub const DEBUG: Level = Level(DEBUG);
    /// The ordinary level for interesting events.
    pub const INFO: Level = Level(INFO);
    /// Something that may need attention.
    pub const WARN: Level = Level(WARN);
    /// A failure.
    pub const ERROR: Level = Level(ERROR);

    /// The level's name in capitals, as the console prints it.
    ///
    /// ```
    /// assert_eq!(quillow::Level::WARN.as_str(), "WARN");
    /// ```
    pub const fn as_str(&self) -> &'static str {
        match self.0 {
            ERROR => "ERROR",
            WARN => "WARN",
            INFO => "INFO",
            DEBUG => "DEBUG",
            _ => "TRACE",
        }
    }

    /// True when this level passes `filter`; usable in constants.
    ///
    /// ```
    /// use quillow::{Level, LevelFilter};
    /// const SHOWN: bool = Level::INFO.passes(LevelFilter::WARN);
    /// assert!(!SHOWN);
    /// ```
    #[inline]
    pub const fn passes(self, filter: LevelFilter) -> bool {
        self.0 <= filter.0
    }
}

impl fmt::Debug for Level {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str(self.as_str())
    }
}

impl fmt::Display for Level {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        // Padding and alignment flags apply, so `{:>5}` lines levels up.
        f.pad(self.as_str())
    }
}

impl PartialOrd for Level {
    fn partial_cmp(&self, other: &Level) -> Option<Ordering> {
        Some(self.cmp(other))
    }
}

impl Ord for Level {
    fn cmp(&self, other: &Level) -> Ordering {
        self.0.cmp(&other.0)
    }
}

impl PartialEq<LevelFilter> for Level {
    fn eq(&self, other: &LevelFilter) -> bool {
        self.0 == other.0
    }
}

impl PartialOrd<LevelFilter> for Level {
    fn partial_cmp(&self, other: &LevelFilter) -> Option<Ordering> {
        Some(self.0.cmp(&other.0))
    }
}

/// The error of parsing a level or a level filter from text.
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct ParseLevelError {
    text: String,
}

impl fmt::Display for ParseLevelError {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(
            f,
            "unknown level `{}`, expected one of trace, debug, info, warn, error, off, or 0-5",
            self.text
        )
    }
}

impl std::error::Error for ParseLevelError {}

impl FromStr for Level {
    type Err = ParseLevelError;

    /// Parses `trace`, `debug`, `info`, `warn` or `error` in any letter case, or `1` to `5`.
    ///
    /// ```
    /// use quillow::Level;
    /// assert_eq!("Debug".parse::<Level>(), Ok(Level::DEBUG));
    /// assert_eq!("5".parse::<Level>(), Ok(Level::TRACE));
    /// assert!("off".parse::<Level>().is_err());
    /// ```
    fn from_str(text: &str) -> Result<Level, ParseLevelError> {
        match text.parse::<LevelFilter>() {
            Ok(filter) => filter.into_level().ok_or_else(|| ParseLevelError {
                text: text.to_owned(),
            }),
            Err(error) => Err(error),
        }
    }
}

/// The most verbose level that passes, or `OFF` for none.
///
/// ```
/// use quillow::{Level, LevelFilter};
///
/// assert!(Level::ERROR <= LevelFilter::ERROR);
/// assert!(Level::ERROR > LevelFilter::OFF);
/// assert_eq!(LevelFilter::from(Level::DEBUG), LevelFilter::DEBUG);
/// assert_eq!("off".parse::<LevelFilter>(), Ok(LevelFilter::OFF));
/// ```
#[derive(Clone, Copy, PartialEq, Eq, Hash, PartialOrd, Ord)]
pub struct LevelFilter(u8);

impl LevelFilter {
    /// Nothing passes.
    pub const OFF: LevelFilter = LevelFilter(OFF);
    /// Only `ERROR` passes.
    pub const ERROR: LevelFilter = LevelFilter(ERROR);
    /// `WARN` and `ERROR` pass.
    pub const WARN: LevelFilter = LevelFilter(WARN);
    /// `INFO` and less verbose levels pass.
    pub const INFO: LevelFilter = LevelFilter(INFO);
    /// Everything but `TRACE` passes.
    pub const DEBUG: LevelFilter = LevelFilter(DEBUG);
    /// Everything passes.
    pub const TRACE: LevelFilter = LevelFilter(TRACE);

    /// The filter that lets `level` and every less verbose level pass.
    pub const fn from_level(level: Level) -> LevelFilter {
        LevelFilter(level.0)
    }

    /// The most verbose level that passes, or `None` for `OFF`.
    ///
    /// ```
    /// use quillow::{Level, LevelFilter};
    /// assert_eq!(LevelFilter::WARN.into_level(), Some(Level::WARN));
    /// assert_eq!(LevelFilter::OFF.into_level(), None);
    /// ```
    pub const fn into_level(self) -> Option<Level> {
        if self.0 == OFF {
            None
        } else {
            Some(Level(self.0))
        }
    }

    /// The filter's name in capitals.
    pub const fn as_str(&self) -> &'static str {
        match self.0 {
            OFF => "OFF",
            _ => Level(self.0).as_str(),
        }
    }

    /// The process-wide limit that the live subscribers asked for: the most verbose level that
    /// any of them may want. `level_enabled!` compares against it; it is `OFF` while no
    /// subscriber is installed.
    ///
    /// ```
    /// use quillow::{Level, LevelFilter};
    /// // Without any subscriber nothing is wanted.
    /// assert_eq!(LevelFilter::current(), LevelFilter::OFF);
    /// ```
    #[inline(always)]
    pub fn current() -> LevelFilter {
        LevelFilter(MAX_LEVEL.load(AtomicOrdering::Relaxed) as u8)
    }

    pub(crate) fn set_current(filter: LevelFilter) {
        MAX_LEVEL.store(filter.0 as usize, AtomicOrdering::Relaxed);
    }

    // Lets `filter` through as well, for a subscriber that joins the live ones; the load first
    // spares the shared line a write when the limit is high enough already.
    pub(crate) fn raise_current(filter: LevelFilter) {
        if LevelFilter::current() < filter {
            MAX_LEVEL.fetch_max(filter.0 as usize, AtomicOrdering::Relaxed);
        }
    }
}

// The limit behind `LevelFilter::current`, rebuilt whenever the set of subscribers changes.
static MAX_LEVEL: AtomicUsize = AtomicUsize::new(OFF as usize);

impl From<Level> for LevelFilter {
    fn from(level: Level) -> LevelFilter {
        LevelFilter::from_level(level)
    }
}

impl From<Option<Level>> for LevelFilter {
    fn from(level: Option<Level>) -> LevelFilter {
        level.map_or(LevelFilter::OFF, LevelFilter::from_level)
    }
}

impl fmt::Debug for LevelFilter {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str(self.as_str())
    }
}

impl fmt::Display for LevelFilter {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.pad(self.as_str())
    }
}

impl PartialEq<Level> for LevelFilter {
    fn eq(&self, other: &Level) -> bool {
        self.0 == other.0
    }
}

impl PartialOrd<Level> for LevelFilter {
    fn partial_cmp(&self, other: &Level) -> Option<Ordering> {
        Some(self.0.cmp(&other.0))
    }
}

impl FromStr for LevelFilter {
    type Err = ParseLevelError;

    /// Parses `off`, `error`, `warn`, `info`, `debug` or `trace` in any letter case, or a
    /// number from `0` (off) to `5` (trace).
    fn from_str(text: &str) -> Result<LevelFilter, ParseLevelError> {
        let names = ["off", "error", "warn", "info", "debug", "trace"];
        for (value, name) in names.iter().enumerate() {
            if text.eq_ignore_ascii_case(name) || text == value.to_string() {
                return Ok(LevelFilter(value as u8));
            }
        }
        Err(ParseLevelError {
            text: text.to_owned(),
        })
    }
}

/// The most verbose level compiled into this build, chosen by the Cargo features
/// `max_level_*` and, in builds without debug assertions, `release_max_level_*`.
///
/// Spans and events above it compile to nothing: their macros test this constant first.
///
/// ```
/// use quillow::{LevelFilter, STATIC_MAX_LEVEL};
/// // Without any of the features everything is compiled in.
/// # if cfg!(not(any(feature = "max_level_off", feature = "max_level_error",
/// #     feature = "max_level_warn", feature = "max_level_info", feature = "max_level_debug",
/// #     feature = "release_max_level_off", feature = "release_max_level_error",
/// #     feature = "release_max_level_warn", feature = "release_max_level_info",
/// #     feature = "release_max_level_debug"))) {
/// assert_eq!(STATIC_MAX_LEVEL, LevelFilter::TRACE);
/// # }
/// ```
pub const STATIC_MAX_LEVEL: LevelFilter = static_max_level();

// The release features win in release builds; otherwise the plain features apply, the least
// verbose one first so that enabling two features keeps the stricter limit.
const fn static_max_level() -> LevelFilter {
    if cfg!(not(debug_assertions)) {
        if cfg!(feature = "release_max_level_off") {
            return LevelFilter::OFF;
        } else if cfg!(feature = "release_max_level_error") {
            return LevelFilter::ERROR;
        } else if cfg!(feature = "release_max_level_warn") {
            return LevelFilter::WARN;
        } else if cfg!(feature = "release_max_level_info") {
            return LevelFilter::INFO;
        } else if cfg!(feature = "release_max_level_debug") {
            return LevelFilter::DEBUG;
        } else if cfg!(feature = "release_max_level_trace") {
            return LevelFilter::TRACE;
        }
    }
    if cfg!(feature = "max_level_off") {
        LevelFilter::OFF
    } else if cfg!(feature = "max_level_error") {
        LevelFilter::ERROR
    } else if cfg!(feature = "max_level_warn") {
        LevelFilter::WARN
    } else if cfg!(feature = "max_level_info") {
        LevelFilter::INFO
    } else if cfg!(feature = "max_level_debug") {
        LevelFilter::DEBUG
    } else {
        LevelFilter::TRACE
    }
}

#[cfg(test)]
mod tests {
    use super::*;

    #[test]
    fn levels_and_filters_compare_by_verbosity() {
        let levels = [
            Level::ERROR,
            Level::WARN,
            Level::INFO,
            Level::DEBUG,
            Level::TRACE,
        ];
        for (i, level) in levels.iter().enumerate() {
            for (j, other) in levels.iter().enumerate() {
                assert_eq!(level.cmp(other), i.cmp(&j));
                assert_eq!(
                    *level <= LevelFilter::from(*other),
                    i <= j,
                    "{:?} {:?}",
                    level,
                    other
                );
            }
            assert!(*level > LevelFilter::OFF);
        }
    }

    #[test]
    fn parses_names_and_numbers() {
        let cases = [
            ("off", Some(LevelFilter::OFF)),
            ("0", Some(LevelFilter::OFF)),
            ("ERROR", Some(LevelFilter::ERROR)),
            ("Warn", Some(LevelFilter::WARN)),
            ("3", Some(LevelFilter::INFO)),
            ("debug", Some(LevelFilter::DEBUG)),
            ("trace", Some(LevelFilter::TRACE)),
            ("6", None),
            ("information", None),
            ("", None),
            (" info", None),
        ];
        for (text, expected) in cases.iter() {
            assert_eq!(text.parse::<LevelFilter>().ok(), *expected, "{:?}", text);
        }
    }
}
