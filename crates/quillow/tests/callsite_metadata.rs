//! The metadata that `span!` and `event!` give their callsites, read back through the public
//! accessors, against what `Metadata::new` gives for the same description.

use quillow::field::FieldSet;
use quillow::span::{Attributes, Id, Record};
use quillow::{Event, Interest, Kind, Level, Metadata, Subscriber};
use std::sync::{Arc, Mutex};

// Everything the accessors report, in one comparable value.
#[derive(Debug, PartialEq)]
struct Described {
    name: String,
    target: String,
    level: Level,
    file: Option<String>,
    line: Option<u32>,
    module_path: Option<String>,
    fields: Vec<(usize, String)>,
    kind: Kind,
}

fn describe(metadata: &Metadata) -> Described {
    let fields = metadata.fields();
    assert_eq!(fields.len(), fields.iter().count(), "len of {:?}", metadata);
    let len = fields.len();
    assert_eq!(fields.is_empty(), len == 0);
    for field in fields.iter() {
        // Every field is found again by its name and by its index, as the same field.
        assert_eq!(fields.field(field.name()), Some(field), "{}", field);
        assert_eq!(fields.field_at(field.index()), Some(field), "{}", field);
    }
    assert!(fields.field_at(fields.len()).is_none());
    assert!(fields.field("not declared").is_none());
    Described {
        name: metadata.name().to_owned(),
        target: metadata.target().to_owned(),
        level: *metadata.level(),
        file: metadata.file().map(str::to_owned),
        line: metadata.line(),
        module_path: metadata.module_path().map(str::to_owned),
        fields: fields
            .iter()
            .map(|field| (field.index(), field.name().to_owned()))
            .collect(),
        kind: metadata.kind(),
    }
}

fn expected(
    name: &'static str,
    target: &'static str,
    level: Level,
    line: u32,
    names: &'static [&'static str],
    kind: Kind,
) -> Described {
    describe(Box::leak(Box::new(Metadata::new(
        name,
        target,
        level,
        Some(file!()),
        Some(line),
        Some(module_path!()),
        FieldSet::new(names),
        kind,
    ))))
}

const TARGET: &str = "a constant target";
const NAME: &str = "a constant name";

// A callsite macro's result with the line it is on, as `line!()` inside it sees that line.
macro_rules! at_line {
    ($callsite:expr) => {
        ($callsite, line!())
    };
}

#[test]
fn span_metadata_reads_back_as_given() {
    let x = 1;
    let y = 2;
    // No subscriber: the spans are disabled but keep their callsite's metadata.
    let plain = at_line!(quillow::span!(Level::INFO, "plain"));
    #[rustfmt::skip]
    let constants = at_line!(quillow::span!(target: TARGET, Level::TRACE, NAME, a = 1,
        b.c.d = 2, r#type = 3));
    #[rustfmt::skip]
    let keywords = at_line!(quillow::span!(target: "t:with:colons", Level::WARN, "keywords",
        self = 1, return = 2, r#loop = 3, %x, ?y, z = ?x, w = %y, e = quillow::field::Empty));
    let cases = [
        (
            &plain.0,
            expected(
                "plain",
                module_path!(),
                Level::INFO,
                plain.1,
                &[],
                Kind::Span,
            ),
        ),
        (
            &constants.0,
            expected(
                NAME,
                TARGET,
                Level::TRACE,
                constants.1,
                &["a", "b.c.d", "type"],
                Kind::Span,
            ),
        ),
        (
            &keywords.0,
            expected(
                "keywords",
                "t:with:colons",
                Level::WARN,
                keywords.1,
                &["self", "return", "loop", "x", "y", "z", "w", "e"],
                Kind::Span,
            ),
        ),
    ];
    for (span, expected) in &cases {
        assert_eq!(&describe(span.metadata().unwrap()), expected);
    }
    // Raw and plain spellings find the same field; fields of two callsites differ.
    let fields = keywords.0.metadata().unwrap().fields();
    assert_eq!(fields.field("r#loop"), fields.field("loop"));
    assert_eq!(fields.field("loop").unwrap().index(), 2);
    let first = constants.0.metadata().unwrap().fields().field_at(0);
    assert!(first.is_some() && first != fields.field_at(0));
}

// Keeps the metadata of every span and event it sees.
#[derive(Clone, Default)]
struct Events(Arc<Mutex<Vec<&'static Metadata>>>);

impl Subscriber for Events {
    fn register_callsite(&self, _: &'static Metadata) -> Interest {
        Interest::always()
    }
    fn enabled(&self, _: &Metadata) -> bool {
        true
    }
    fn new_span(&self, span: &Attributes<'_>) -> Id {
        self.0.lock().unwrap().push(span.metadata());
        Id::from_u64(1)
    }
    fn record(&self, _: &Id, _: &Record<'_>) {}
    fn record_follows_from(&self, _: &Id, _: &Id) {}
    fn event(&self, event: &Event<'_>) {
        self.0.lock().unwrap().push(event.metadata());
    }
    fn enter(&self, _: &Id) {}
    fn exit(&self, _: &Id) {}
}

#[test]
fn event_metadata_is_named_by_its_location() {
    let events = Events::default();
    let e = "e";
    let mut lines = Vec::new();
    quillow::with_default(events.clone(), || {
        lines.push(at_line!(quillow::event!(Level::ERROR, error = %e, r#type = 1)).1);
        lines.push(at_line!(quillow::event!(target: TARGET, Level::DEBUG, "message {}", 1)).1);
        lines.push(at_line!(quillow::event!(Level::INFO)).1);
    });
    let seen = events.0.lock().unwrap();
    let names: [&'static [&'static str]; 3] = [&["error", "type"], &["message"], &[]];
    let targets = [module_path!(), TARGET, module_path!()];
    let levels = [Level::ERROR, Level::DEBUG, Level::INFO];
    assert_eq!(seen.len(), 3);
    for i in 0..3 {
        let name = format!("event {}:{}", file!(), lines[i]);
        let want = expected("", targets[i], levels[i], lines[i], names[i], Kind::Event);
        assert_eq!(describe(seen[i]), Described { name, ..want });
    }
}

#[quillow::instrument]
fn with_parameters(a: u8, b: u8) {}

// A list that ends with a comma, or the one the attribute writes for a function's
// parameters, declares exactly its fields: a trailing comma adds no field named "".
#[test]
fn trailing_commas_declare_no_field() {
    let seen = Events::default();
    quillow::with_default(seen.clone(), || {
        with_parameters(1, 2);
        quillow::span!(Level::INFO, "s", a = 1, b = 2,);
        quillow::event!(Level::INFO, a = 1, b = 2,);
        quillow::span!(Level::INFO, "s", a = 1, b = %2, c = ?3,);
        quillow::event!(Level::INFO, a = 1, b = 2, "text {}", 3,);
    });
    let seen = seen.0.lock().unwrap();
    let wanted: [&[&str]; 5] = [
        &["a", "b"],
        &["a", "b"],
        &["a", "b"],
        &["a", "b", "c"],
        &["a", "b", "message"],
    ];
    assert_eq!(seen.len(), wanted.len());
    for (metadata, names) in seen.iter().zip(wanted) {
        let described = describe(metadata);
        let fields: Vec<_> = described.fields.iter().map(|(_, name)| name).collect();
        assert_eq!(fields, names, "{:?}", metadata);
        assert_eq!(metadata.fields().len(), names.len());
    }
}

// Values land on the field of their position, however many there are.
#[test]
fn many_fields_stay_aligned_with_their_values() {
    let recorder = quillow::testing::Recorder::new();
    quillow::with_default(recorder.clone(), || {
        quillow::span!(Level::INFO, "wide", f0 = 0, f1 = 1, f2 = 2, f3 = 3, f4 = 4, f5 = 5,
            f6 = 6, f7 = 7, f8 = 8, f9 = 9, f10 = 10, f11 = 11, f12 = 12, f13 = 13, f14 = 14,
            f15 = 15, f16 = 16, f17 = 17, f18 = 18, f19 = 19, f20 = 20, f21 = 21, f22 = 22,
            f23 = 23, f24 = 24, f25 = 25, f26 = 26, f27 = 27, f28 = 28, f29 = 29, f30 = 30,
            f31 = 31, f32 = 32, f33 = 33, f34 = %34, f35 = ?35, f36 = quillow::field::Empty,
            f37 = 37);
    });
    let span = recorder.span("wide");
    for i in 0..38i64 {
        let name = format!("f{}", i);
        match i {
            34 | 35 => span.assert_field(&name, i.to_string()),
            36 => span.assert_no_field(&name),
            _ => span.assert_field(&name, i),
        };
    }
}
