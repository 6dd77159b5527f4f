//! The text of console lines: field lists, the colours around their parts, and the escaping
//! that keeps values from ending a line or controlling the terminal.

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
        self.paint_with(out, code, |out| {
            let _ = write!(out, "{}", text);
        })
    }

    /// Colours what `write` appends.
    pub(crate) fn paint_with(self, out: &mut String, code: &str, write: impl FnOnce(&mut String)) {
        if self.ansi {
            out.push_str("\x1b[");
            out.push_str(code);
            out.push('m');
        }
        write(out);
        if self.ansi {
            out.push_str("\x1b[0m");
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

/// True for the characters that a console line never shows as they are: the C0 and C1
/// controls and DEL (line ends, escape sequences), the Unicode line and paragraph separators,
/// and the bidirectional embeddings, overrides and isolates, which reorder what is shown.
pub(crate) fn must_escape(c: char) -> bool {
    matches!(c,
        '\0'..='\x1f' | '\x7f'..='\u{9f}' | '\u{2028}' | '\u{2029}'
        | '\u{202a}'..='\u{202e}' | '\u{2066}'..='\u{2069}')
}

/// Appends `text` with every character of [`must_escape`] written as Rust writes it in a string
/// literal: `\n`, `\r`, `\t`, `\0`, else `\u{1b}` and the like. Other text, backslashes
/// included, is appended as it is, so that ordinary messages read as written.
pub(crate) fn push_escaped(out: &mut String, text: &str) {
    if text.bytes().all(|b| (b' '..b'\x7f').contains(&b)) {
        return out.push_str(text);
    }
    let mut clean_from = 0;
    for (at, c) in text.char_indices() {
        if must_escape(c) {
            out.push_str(&text[clean_from..at]);
            match c {
                '\n' => out.push_str("\\n"),
                '\r' => out.push_str("\\r"),
                '\t' => out.push_str("\\t"),
                '\0' => out.push_str("\\0"),
                c => {
                    let _ = write!(out, "\\u{{{:x}}}", c as u32);
                }
            }
            clean_from = at + c.len_utf8();
        }
    }
    out.push_str(&text[clean_from..]);
}

/// Formats into a string through [`push_escaped`]: `write!(Escaping(&mut out), "{}", value)`.
pub(crate) struct Escaping<'a>(pub(crate) &'a mut String);

impl fmt::Write for Escaping<'_> {
    fn write_str(&mut self, text: &str) -> fmt::Result {
        push_escaped(self.0, text);
        Ok(())
    }
}

// Appends `text`, escaped ([`push_escaped`]) when `escape` is set.
fn push_text(out: &mut String, escape: bool, text: fmt::Arguments<'_>) {
    let _ = if escape {
        Escaping(out).write_fmt(text)
    } else {
        out.write_fmt(text)
    };
}

/// Writes fields as `name=value` separated by spaces; strings are quoted, values given
/// with `%` print with `Display` and the rest with `Debug`. The field `message`, if
/// `take_message` is set, is kept apart to be printed first and without its name. For the
/// console every name and value is escaped ([`push_escaped`]); the text of a `log` record is not, since the
/// logger that writes it decides how.
pub(crate) struct FieldWriter<'a> {
    out: &'a mut String,
    style: Style,
    take_message: bool,
    escape: bool,
    pub(crate) message: Option<String>,
}

impl<'a> FieldWriter<'a> {
    /// Without colours or escaping, the message kept apart: the text of a `log` record.
    #[cfg(feature = "log")]
    pub(crate) fn plain(out: &'a mut String) -> FieldWriter<'a> {
        FieldWriter {
            escape: false,
            ..FieldWriter::new(out, Style { ansi: false }, true)
        }
    }

    /// Escaped, for a console line.
    pub(crate) fn new(out: &'a mut String, style: Style, take_message: bool) -> FieldWriter<'a> {
        FieldWriter {
            out,
            style,
            take_message,
            escape: true,
            message: None,
        }
    }

    fn text(&self, value: impl fmt::Display) -> String {
        let mut text = String::new();
        push_text(&mut text, self.escape, format_args!("{}", value));
        text
    }

    fn write(&mut self, field: &Field, value: fmt::Arguments<'_>) {
        if !self.out.is_empty() {
            self.out.push(' ');
        }
        let escape = self.escape;
        self.style.paint_with(self.out, "3", |out| {
            push_text(out, escape, format_args!("{}", field.name()))
        });
        self.out.push('=');
        push_text(self.out, escape, value);
    }
}

impl Visit for FieldWriter<'_> {
    fn record_str(&mut self, field: &Field, value: &str) {
        if self.take_message && field.name() == "message" {
            self.message = Some(self.text(value));
        } else {
            self.write(field, format_args!("{:?}", value))
        }
    }

    fn record_error(&mut self, field: &Field, value: &(dyn std::error::Error + 'static)) {
        self.write(field, format_args!("{}", value))
    }

    fn record_debug(&mut self, field: &Field, value: &dyn fmt::Debug) {
        if self.take_message && field.name() == "message" {
            self.message = Some(self.text(format_args!("{:?}", value)));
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

    // No character is let through that a terminal would act on, whatever the value holds.
    #[test]
    fn escaping_leaves_only_printable_text() {
        let forbidden = |c: char| {
            c.is_control()
                || ('\u{2028}'..='\u{202e}').contains(&c)
                || ('\u{2066}'..='\u{2069}').contains(&c)
        };
        for c in (0..=0x10ffff).filter_map(char::from_u32) {
            let mut shown = String::new();
            push_escaped(&mut shown, c.encode_utf8(&mut [0; 4]));
            if forbidden(c) {
                assert!(
                    shown.starts_with('\\') && shown.is_ascii(),
                    "{:?} -> {}",
                    c,
                    shown
                );
            } else {
                assert_eq!(shown, c.to_string());
            }
        }
        let mut shown = String::new();
        let (first, second) = ("a\nb\r", "\x1b[0m\u{9b}");
        let _ = write!(Escaping(&mut shown), "{}|{}", first, second);
        assert_eq!(shown, "a\\nb\\r|\\u{1b}[0m\\u{9b}");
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
