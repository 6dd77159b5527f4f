//! The text of console lines: field lists and the colours around their parts.

use crate::core::field::{Field, Visit};
use crate::core::level::Level;
use std::fmt::{self, Write};

/// ANSI styles of the parts of a line; all empty when colours are off.
#[derive(Clone, Copy)]
pub(crate) struct Style {
    pub(crate) ansi: bool,
}

impl Style {
    pub(crate) fn paint(self, out: &mut String, code: &str, text: impl fmt::Display) {
        if self.ansi {
            let _ = write!(out, "\x1b[{}m{}\x1b[0m", code, text);
        } else {
            let _ = write!(out, "{}", text);
        }
    }

    pub(crate) fn level_code(level: Level) -> &'static str {
        match level {
            Level::ERROR => "31",
            Level::WARN => "33",
            Level::INFO => "32",
            Level::DEBUG => "34",
            _ => "35",
        }
    }
}

/// Writes fields as `name=value` separated by spaces; strings are quoted, values given
/// with `%` print with `Display` and the rest with `Debug`. The field `message`, if
/// `take_message` is set, is kept apart to be printed first and without its name.
pub(crate) struct FieldWriter<'a> {
    out: &'a mut String,
    style: Style,
    take_message: bool,
    pub(crate) message: Option<String>,
}

impl<'a> FieldWriter<'a> {
    /// Without colours, the message kept apart: the text of a `log` record.
    #[cfg(feature = "log")]
    pub(crate) fn plain(out: &'a mut String) -> FieldWriter<'a> {
        FieldWriter::new(out, Style { ansi: false }, true)
    }

    pub(crate) fn new(out: &'a mut String, style: Style, take_message: bool) -> FieldWriter<'a> {
        FieldWriter {
            out,
            style,
            take_message,
            message: None,
        }
    }

    fn write(&mut self, field: &Field, value: fmt::Arguments<'_>) {
        if !self.out.is_empty() {
            self.out.push(' ');
        }
        self.style.paint(self.out, "3", field.name());
        let _ = write!(self.out, "={}", value);
    }
}

impl Visit for FieldWriter<'_> {
    fn record_str(&mut self, field: &Field, value: &str) {
        if self.take_message && field.name() == "message" {
            self.message = Some(value.to_owned());
        } else {
            self.write(field, format_args!("{:?}", value))
        }
    }

    fn record_error(&mut self, field: &Field, value: &(dyn std::error::Error + 'static)) {
        self.write(field, format_args!("{}", value))
    }

    fn record_debug(&mut self, field: &Field, value: &dyn fmt::Debug) {
        if self.take_message && field.name() == "message" {
            self.message = Some(format!("{:?}", value));
        } else {
            self.write(field, format_args!("{:?}", value))
        }
    }
}

#[cfg(test)]
mod tests {
    use super::*;
    use crate::core::field::{display, FieldSet, Value, ValueSet};

    // Formats one field list the way an event line does; the values are borrowed only for
    // the call, as the macros borrow them.
    fn written(values: &[Option<&dyn Value>]) -> (String, Option<String>) {
        static NAMES: &[&str] = &["message", "n", "s", "d", "p", "f", "b"];
        let set = ValueSet::new(FieldSet::new(NAMES), values);
        let mut out = String::new();
        let mut writer = FieldWriter::new(&mut out, Style { ansi: false }, true);
        set.record(&mut writer);
        let message = writer.message.take();
        (out, message)
    }

    #[test]
    fn writes_each_kind_of_value() {
        let text = String::from("two words");
        let (out, message) = written(&[
            Some(&display(format_args!("hello {}", 1))),
            Some(&-3i8),
            Some(&text),
            Some(&display(&text)),
            Some(&crate::core::field::debug(vec!["a"])),
            Some(&1.5f32),
            Some(&true),
        ]);
        assert_eq!(message.as_deref(), Some("hello 1"));
        assert_eq!(
            out,
            r#"n=-3 s="two words" d=two words p=["a"] f=1.5 b=true"#
        );
    }
}
