//! What is known about a span or event callsite at compile time.

use crate::core::field::FieldSet;
use crate::core::level::Level;
use core::fmt;

/// Whether a callsite makes spans or events.
#[derive(Clone, Copy, Debug, PartialEq, Eq)]
pub enum Kind {
    /// The callsite creates spans.
    Span,
    /// The callsite emits events.
    Event,
}

/// The static description of one callsite: name, target, level, source location and the
/// names of its fields. The macros build one per callsite, in a static.
///
/// ```
/// use quillow::{Kind, Level, Metadata, field::FieldSet};
/// static META: Metadata = Metadata::new(
///     "load",
///     "app::store",
///     Level::DEBUG,
///     Some("src/store.rs"),
///     Some(12),
///     Some("app::store"),
///     FieldSet::new(&["key"]),
///     Kind::Span,
/// );
/// assert_eq!(META.name(), "load");
/// assert_eq!(*META.level(), Level::DEBUG);
/// assert!(META.is_span());
/// ```
pub struct Metadata {
    name: &'static str,
    target: &'static str,
    level: Level,
    place: Place,
    fields: FieldSet,
    kind: Kind,
}

// Where the callsite is. The callsite macros pass all that is a literal or a built-in macro
// as one `concat!` text, since every further expression in a callsite's static is more for the
// compiler to check and evaluate, and the accessors read it back:
//
//   LOCATION \0 MODULE_PATH \0 FIELD_NAME, FIELD_NAME, ...
//
// where LOCATION is `FILE:LINE` for a span and `event FILE:LINE`, which is then also its name,
// for an event. The line is what follows the last `:`, so a file path may contain colons. The
// field names are one `stringify!` of the list, which costs the compiler less than one per
// name; they are split at the commas, which no name contains.
#[derive(Clone, Copy)]
enum Place {
    Given {
        file: Option<&'static str>,
        line: Option<u32>,
        module_path: Option<&'static str>,
    },
    Packed(&'static str),
}

const EVENT_PREFIX: &str = "event ";

impl Metadata {
    /// Describes a callsite.
    #[allow(clippy::too_many_arguments)]
    pub const fn new(
        name: &'static str,
        target: &'static str,
        level: Level,
        file: Option<&'static str>,
        line: Option<u32>,
        module_path: Option<&'static str>,
        fields: FieldSet,
        kind: Kind,
    ) -> Metadata {
        Metadata {
            name,
            target,
            level,
            place: Place::Given {
                file,
                line,
                module_path,
            },
            fields,
            kind,
        }
    }

    // A span callsite's metadata, with its location, module path and field names packed in
    // `text`.
    pub(crate) const fn packed_span(
        name: &'static str,
        target: &'static str,
        level: Level,
        text: &'static str,
    ) -> Metadata {
        Metadata {
            name,
            target,
            level,
            place: Place::Packed(text),
            fields: FieldSet::packed(text),
            kind: Kind::Span,
        }
    }

    // An event callsite's metadata, named by the location that begins `text`.
    pub(crate) const fn packed_event(
        target: &'static str,
        level: Level,
        text: &'static str,
    ) -> Metadata {
        Metadata {
            name: "",
            target,
            level,
            place: Place::Packed(text),
            fields: FieldSet::packed(text),
            kind: Kind::Event,
        }
    }

    /// The span's name, or for an event a name made of its source location.
    pub fn name(&self) -> &'static str {
        match self.place {
            Place::Packed(text) if self.kind == Kind::Event => packed_part(text, PACKED_LOCATION),
            _ => self.name,
        }
    }

    /// The target, by default the module path of the callsite; filters select by it.
    pub fn target(&self) -> &'static str {
        self.target
    }

    /// The verbosity level.
    pub fn level(&self) -> &Level {
        &self.level
    }

    /// The source file, when known.
    pub fn file(&self) -> Option<&'static str> {
        match self.place {
            Place::Given { file, .. } => file,
            Place::Packed(_) => self.packed_location().map(|(file, _)| file),
        }
    }

    /// The source line, when known.
    pub fn line(&self) -> Option<u32> {
        match self.place {
            Place::Given { line, .. } => line,
            Place::Packed(_) => self
                .packed_location()
                .and_then(|(_, line)| line.parse().ok()),
        }
    }

    /// The module path of the callsite, when known.
    pub fn module_path(&self) -> Option<&'static str> {
        match self.place {
            Place::Given { module_path, .. } => module_path,
            Place::Packed(text) => Some(packed_part(text, PACKED_MODULE_PATH)),
        }
    }

    // The file and the line's digits of a packed location.
    fn packed_location(&self) -> Option<(&'static str, &'static str)> {
        let text = match self.place {
            Place::Packed(text) => text,
            Place::Given { .. } => return None,
        };
        let mut location = packed_part(text, PACKED_LOCATION);
        if self.kind == Kind::Event {
            location = location.strip_prefix(EVENT_PREFIX).unwrap_or(location);
        }
        location.rsplit_once(':')
    }

    /// The declared field names.
    pub fn fields(&self) -> &FieldSet {
        &self.fields
    }

    /// Whether the callsite makes spans or events.
    pub fn kind(&self) -> Kind {
        self.kind
    }

    /// True for a span callsite.
    pub fn is_span(&self) -> bool {
        self.kind == Kind::Span
    }

    /// True for an event callsite.
    pub fn is_event(&self) -> bool {
        self.kind == Kind::Event
    }
}

impl fmt::Debug for Metadata {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.debug_struct("Metadata")
            .field("name", &self.name())
            .field("target", &self.target)
            .field("level", &self.level)
            .field("file", &self.file())
            .field("line", &self.line())
            .field("fields", &self.fields)
            .field("kind", &self.kind)
            .finish()
    }
}

// The `index`th part of a packed metadata text.
// The parts of a packed text, in order, and what separates them: no file path, module path,
// line number or field name can contain it.
const PACKED_SEPARATOR: char = '\0';
const PACKED_LOCATION: usize = 0;
const PACKED_MODULE_PATH: usize = 1;
pub(crate) const PACKED_NAMES: usize = 2;

// Part `index` of a packed text, or "" past its end.
pub(crate) fn packed_part(text: &'static str, index: usize) -> &'static str {
    text.split(PACKED_SEPARATOR).nth(index).unwrap_or("")
}

#[cfg(test)]
mod tests {
    use super::*;

    // A packed metadata and its name, file, line, module path and field names.
    type Case = (
        Metadata,
        &'static str,
        &'static str,
        u32,
        &'static str,
        &'static [&'static str],
    );

    // Texts as the callsite macros write them, with file paths that contain the characters a
    // naive split would trip on.
    #[test]
    fn packed_texts_read_back_in_parts() {
        let cases: [Case; 4] = [
            (
                Metadata::packed_span("s", "t", Level::INFO, "src/a.rs:7\0m\0x, y.z"),
                "s",
                "src/a.rs",
                7,
                "m",
                &["x", "y.z"],
            ),
            (
                Metadata::packed_span("s", "t", Level::INFO, "C:\\w d\\a:b ü.rs:123\0a::b\0r#type"),
                "s",
                "C:\\w d\\a:b ü.rs",
                123,
                "a::b",
                &["type"],
            ),
            (
                Metadata::packed_span("s", "t", Level::INFO, "event x.rs:1\0m\0"),
                "s",
                "event x.rs",
                1,
                "m",
                &[],
            ),
            (
                Metadata::packed_event("t", Level::WARN, "event /tmp/e:v.rs:40\0m::n\0message"),
                "event /tmp/e:v.rs:40",
                "/tmp/e:v.rs",
                40,
                "m::n",
                &["message"],
            ),
        ];
        for (metadata, name, file, line, module_path, fields) in &cases {
            assert_eq!(metadata.name(), *name);
            assert_eq!(metadata.file(), Some(*file));
            assert_eq!(metadata.line(), Some(*line));
            assert_eq!(metadata.module_path(), Some(*module_path));
            let names: Vec<_> = metadata.fields().iter().map(|f| f.name()).collect();
            assert_eq!(names, *fields);
            assert_eq!(metadata.fields().len(), fields.len());
        }
    }
}
