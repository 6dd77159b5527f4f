//! UTC timestamps for console lines, computed from the system clock without a calendar
//! library.

use std::fmt::Write;
use std::time::{SystemTime, UNIX_EPOCH};

/// Appends `time` as `YYYY-MM-DDTHH:MM:SS.ffffffZ` (UTC, microseconds). Times before 1970
/// print as the epoch.
pub(crate) fn write_utc(out: &mut String, time: SystemTime) {
    let since_epoch = time.duration_since(UNIX_EPOCH).unwrap_or_default();
    let seconds = since_epoch.as_secs();
    let (year, month, day) = civil_from_days((seconds / 86_400) as i64);
    let of_day = seconds % 86_400;
    let _ = write!(
        out,
        "{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:06}Z",
        year,
        month,
        day,
        of_day / 3600,
        of_day / 60 % 60,
        of_day % 60,
        since_epoch.subsec_micros()
    );
}

// Converts days since 1970-01-01 to a proleptic Gregorian date, by counting in 400-year
// eras that start on March 1st, so that the leap day is the last day of a year.
fn civil_from_days(days: i64) -> (i64, u32, u32) {
    let z = days + 719_468;
    let era = z.div_euclid(146_097);
    let day_of_era = z.rem_euclid(146_097);
    let year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36_524 - day_of_era / 146_096) / 365;
    let day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    let month_index = (5 * day_of_year + 2) / 153;
    let day = (day_of_year - (153 * month_index + 2) / 5 + 1) as u32;
    let month = if month_index < 10 {
        month_index + 3
    } else {
        month_index - 9
    } as u32;
    let year = year_of_era + era * 400 + i64::from(month <= 2);
    (year, month, day)
}

#[cfg(test)]
mod tests {
    use super::*;
    use std::time::Duration;

    #[test]
    fn formats_known_instants() {
        let cases = [
            (0, 0, "1970-01-01T00:00:00.000000Z"),
            (951_782_400, 0, "2000-02-29T00:00:00.000000Z"),
            (951_868_799, 999_999, "2000-02-29T23:59:59.999999Z"),
            (1_709_251_199, 5, "2024-02-29T23:59:59.000005Z"),
            (4_107_542_400, 0, "2100-03-01T00:00:00.000000Z"),
            (1_798_000_000, 250_000, "2026-12-23T04:26:40.250000Z"),
        ];
        for (seconds, micros, expected) in cases.iter() {
            let mut out = String::new();
            write_utc(
                &mut out,
                UNIX_EPOCH + Duration::new(*seconds, micros * 1000),
            );
            assert_eq!(out, *expected);
        }
    }

    #[test]
    fn times_before_the_epoch_print_as_the_epoch() {
        let mut out = String::new();
        write_utc(&mut out, UNIX_EPOCH - Duration::from_secs(10));
        assert_eq!(out, "1970-01-01T00:00:00.000000Z");
    }
}
