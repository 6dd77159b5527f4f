//! What is known about a span or event callsite at compile time.

use crate::field::FieldSet;
use crate::Level;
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
    file: Option<&'static str>,
    line: Option<u32>,
    module_path: Option<&'static str>,
    fields: FieldSet,
    kind: Kind,
}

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
            file,
            line,
            module_path,
            fields,
            kind,
        }
    }

    /// The span's name, or for an event a name made of its source location.
    pub fn name(&self) -> &'static str {
        self.name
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
        self.file
    }

    /// The source line, when known.
    pub fn line(&self) -> Option<u32> {
        self.line
    }

    /// The module path of the callsite, when known.
    pub fn module_path(&self) -> Option<&'static str> {
        self.module_path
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
            .field("name", &self.name)
            .field("target", &self.target)
            .field("level", &self.level)
            .field("file", &self.file)
            .field("line", &self.line)
            .field("fields", &self.fields)
            .field("kind", &self.kind)
            .finish()
    }
}
