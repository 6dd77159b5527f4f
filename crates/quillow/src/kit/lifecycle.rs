//! Which moments of a span's life get a line of their own, and how durations print.

use std::fmt::{self, Write};
use std::ops::BitOr;
use std::time::Duration;

/// The environment variable read by [`SpanEvents::from_env`].
pub const SPAN_EVENTS_ENV_VAR: &str = "QUILLOW_SPAN_EVENTS";

/// The span lifecycle lines a subscriber writes besides its events: one when a span is
/// created (`new`), one when its last handle is dropped (`close`, with the time the span was
/// busy, that is entered, and idle). Combine them with `|`.
///
/// ```
/// use quillow::console::SpanEvents;
/// let both = SpanEvents::NEW | SpanEvents::CLOSE;
/// assert!(both.contains(SpanEvents::CLOSE));
/// assert_eq!(both, SpanEvents::FULL);
/// assert_eq!("close".parse::<SpanEvents>(), Ok(SpanEvents::CLOSE));
/// assert_eq!("new, close".parse::<SpanEvents>(), Ok(SpanEvents::FULL));
/// assert!("closed".parse::<SpanEvents>().is_err());
/// ```
#[derive(Clone, Copy, Debug, Default, PartialEq, Eq)]
pub struct SpanEvents(u8);

impl SpanEvents {
    /// No lifecycle lines (the default).
    pub const NONE: SpanEvents = SpanEvents(0);
    /// A line when a span is created, with its fields.
    pub const NEW: SpanEvents = SpanEvents(1);
    /// A line when a span closes, with `time.busy` and `time.idle`.
    pub const CLOSE: SpanEvents = SpanEvents(2);
    /// Both lines.
    pub const FULL: SpanEvents = SpanEvents(3);

    /// True when every line of `other` is in `self`.
    pub fn contains(self, other: SpanEvents) -> bool {
        self.0 & other.0 == other.0
    }

    /// The lines named by the `QUILLOW_SPAN_EVENTS` environment variable (a comma-separated
    /// list of `new`, `close`, `full` and `none`), or none when it is unset. A word it does
    /// not know is reported on standard error and ignored.
    pub fn from_env() -> SpanEvents {
        let value = match std::env::var(SPAN_EVENTS_ENV_VAR) {
            Ok(value) => value,
            Err(_) => return SpanEvents::NONE,
        };
        let mut events = SpanEvents::NONE;
        for word in words(&value) {
            match word.parse() {
                Ok(more) => events = events | more,
                Err(error) => eprintln!("quillow: {}={:?}: {}", SPAN_EVENTS_ENV_VAR, value, error),
            }
        }
        events
    }
}

fn words(list: &str) -> impl Iterator<Item = &str> {
    list.split(',')
        .map(str::trim)
        .filter(|word| !word.is_empty())
}

impl BitOr for SpanEvents {
    type Output = SpanEvents;
    fn bitor(self, other: SpanEvents) -> SpanEvents {
        SpanEvents(self.0 | other.0)
    }
}

/// A word of a span-events list that is not one of `new`, `close`, `full`, `none`.
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct ParseSpanEventsError(String);

impl fmt::Display for ParseSpanEventsError {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(
            f,
            "unknown span event `{}` (expected new, close, full or none)",
            self.0
        )
    }
}

impl std::error::Error for ParseSpanEventsError {}

impl std::str::FromStr for SpanEvents {
    type Err = ParseSpanEventsError;

    /// Reads a comma-separated list of `new`, `close`, `full` and `none`, in any case.
    fn from_str(list: &str) -> Result<SpanEvents, ParseSpanEventsError> {
        let mut events = SpanEvents::NONE;
        for word in words(list) {
            events = events
                | match word.to_ascii_lowercase().as_str() {
                    "new" => SpanEvents::NEW,
                    "close" => SpanEvents::CLOSE,
                    "full" => SpanEvents::FULL,
                    "none" => SpanEvents::NONE,
                    _ => return Err(ParseSpanEventsError(word.to_owned())),
                };
        }
        Ok(events)
    }
}

/// Appends `duration` with three significant digits and a unit: `812ns`, `35.1µs`,
/// `1.02ms`, `2.50s`.
pub(crate) fn write_duration(out: &mut String, duration: Duration) {
    let nanos = duration.as_nanos();
    if nanos < 1_000 {
        let _ = write!(out, "{}ns", nanos);
        return;
    }
    let nanos = nanos as f64;
    let (mut value, mut unit) = (nanos / 1e3, "µs");
    for (scale, name) in [(1e6, "ms"), (1e9, "s")] {
        // Rounded to three digits, 999.95µs is already 1.00ms.
        if nanos >= scale * 0.9995 {
            value = nanos / scale;
            unit = name;
        }
    }
    let decimals = if value < 9.995 {
        2
    } else if value < 99.95 {
        1
    } else {
        0
    };
    let _ = write!(out, "{:.*}{}", decimals, value, unit);
}

#[cfg(test)]
mod tests {
    use super::*;

    #[test]
    fn durations_print_with_three_digits() {
        let cases = [
            (0, "0ns"),
            (812, "812ns"),
            (1_000, "1.00µs"),
            (35_149, "35.1µs"),
            (999_400, "999µs"),
            (999_949, "1.00ms"),
            (999_960, "1.00ms"),
            (1_024_000, "1.02ms"),
            (99_960_000, "100ms"),
            (2_500_000_000, "2.50s"),
            (7_200_000_000_000, "7200s"),
        ];
        for (nanos, expected) in cases.iter() {
            let mut out = String::new();
            write_duration(&mut out, Duration::from_nanos(*nanos));
            assert_eq!(out, *expected, "{} ns", nanos);
        }
    }
}
