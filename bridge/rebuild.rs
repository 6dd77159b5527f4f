//! Flat buffers from the core turned back into `proc_macro` token streams.

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

use crate::ffi::{self, Record};
use crate::flatten::Spans;

/// A group being rebuilt: where its records end, and where its trees start in the one vector
/// that holds the trees of every open group.
struct Frame {
    delimiter: Delimiter,
    span: Span,
    end: usize,
    first: usize,
}

fn delimiter(code: u8) -> Option<Delimiter> {
    match code {
        ffi::DELIM_PARENTHESIS => Some(Delimiter::Parenthesis),
        ffi::DELIM_BRACE => Some(Delimiter::Brace),
        ffi::DELIM_BRACKET => Some(Delimiter::Bracket),
        ffi::DELIM_NONE => Some(Delimiter::None),
        _ => None,
    }
}

// The blob is checked to be UTF-8 once, in `rebuild`; a range that splits a character is None.
fn text<'a>(blob: &'a str, r: &Record) -> Option<&'a str> {
    let start = r.text_offset as usize;
    blob.get(start..start.checked_add(r.text_len as usize)?)
}

// `Punct::new` panics on any other character, so it is checked before. A `match` rather than a
// string search: this crate is mostly built unoptimised, where the search costs many calls.
fn is_punct_char(c: char) -> bool {
    matches!(
        c,
        '=' | '<'
            | '>'
            | '!'
            | '~'
            | '+'
            | '-'
            | '*'
            | '/'
            | '%'
            | '^'
            | '&'
            | '|'
            | '@'
            | '.'
            | ','
            | ';'
            | ':'
            | '#'
            | '$'
            | '?'
            | '\''
    )
}

// The core checks identifiers fully (Unicode classes included); this cheap check keeps obvious
// garbage away from `Ident::new`, which would panic. Anything subtler that slips through is
// caught by the unwinding guard in `lib.rs`. It runs for every identifier the core writes, so
// ASCII names, nearly all of them, take a plain loop over the bytes: unoptimised, as this crate
// mostly is, an iterator costs a few calls per character.
fn plausible_ident(name: &str, raw: bool) -> bool {
    let chars_ok = match ascii_ident(name.as_bytes()) {
        Some(ok) => ok,
        None => unicode_ident(name),
    };
    chars_ok && (!raw || !matches!(name, "_" | "self" | "Self" | "super" | "crate"))
}

// Whether an ASCII name is an identifier; None when the name holds other characters.
fn ascii_ident(bytes: &[u8]) -> Option<bool> {
    let mut ok = !bytes.is_empty();
    let mut i = 0;
    while i < bytes.len() {
        let b = bytes[i];
        if b >= 0x80 {
            return None;
        }
        let word = matches!(b, b'a'..=b'z' | b'A'..=b'Z' | b'_' | b'0'..=b'9');
        // Digits sort below the other word characters, and cannot start a name.
        ok = ok && word && (i > 0 || b > b'9');
        i += 1;
    }
    Some(ok)
}

fn unicode_ident(name: &str) -> bool {
    let mut chars = name.chars();
    let first_ok = match chars.next() {
        Some(c) => c == '_' || c.is_alphabetic(),
        None => false,
    };
    first_ok && chars.all(|c| c == '_' || c.is_alphanumeric())
}

fn kind_of(tree: &TokenTree) -> u8 {
    match tree {
        TokenTree::Group(_) => ffi::KIND_GROUP,
        TokenTree::Ident(_) => ffi::KIND_IDENT,
        TokenTree::Punct(_) => ffi::KIND_PUNCT,
        TokenTree::Literal(_) => ffi::KIND_LITERAL,
    }
}

/// A literal the rebuild makes with a constructor instead of asking the compiler to lex it.
#[derive(Debug, PartialEq)]
enum Plain<'a> {
    /// A string of printable ASCII without escapes or quotes: `"abc"`, with this content.
    Str(&'a str),
    /// A decimal integer without suffix, underscore or leading zero.
    Int(u64),
}

// Which of the two forms the core writes most `written` is in, if either. For these the
// constructors make the very token that lexing makes (the same kind and symbol, no suffix),
// while parsing a literal's text is a call into the compiler, which reads the text as a source
// file of its own.
fn plain_literal(written: &str) -> Option<Plain<'_>> {
    let bytes = written.as_bytes();
    let n = bytes.len();
    if n >= 2 && bytes[0] == b'"' && bytes[n - 1] == b'"' {
        let mut i = 1;
        while i < n - 1 {
            // What `Literal::string` would escape, and the single quote to be safe.
            if !matches!(bytes[i], b' '..=b'~') || matches!(bytes[i], b'"' | b'\\' | b'\'') {
                return None;
            }
            i += 1;
        }
        return Some(Plain::Str(&written[1..n - 1]));
    }
    // Nineteen digits always fit a u64.
    if n == 0 || n > 19 || (bytes[0] == b'0' && n > 1) {
        return None;
    }
    let mut value: u64 = 0;
    let mut i = 0;
    while i < n {
        if !bytes[i].is_ascii_digit() {
            return None;
        }
        value = value * 10 + u64::from(bytes[i] - b'0');
        i += 1;
    }
    Some(Plain::Int(value))
}

fn leaf(r: &Record, blob: &str, span: Span) -> Option<TokenTree> {
    match r.kind {
        ffi::KIND_IDENT => {
            let name = text(blob, r)?;
            let raw = r.flags & ffi::FLAG_RAW_IDENT != 0;
            if !plausible_ident(name, raw) {
                return None;
            }
            Some(if raw {
                Ident::new_raw(name, span).into()
            } else {
                Ident::new(name, span).into()
            })
        }
        ffi::KIND_PUNCT => {
            if r.value >= 0x80 || !is_punct_char(r.value as u8 as char) {
                return None;
            }
            let c = r.value as u8 as char;
            let spacing = if r.flags & ffi::FLAG_JOINT != 0 {
                Spacing::Joint
            } else {
                Spacing::Alone
            };
            let mut p = Punct::new(c, spacing);
            p.set_span(span);
            Some(p.into())
        }
        ffi::KIND_LITERAL => {
            let written = text(blob, r)?;
            let mut l = match plain_literal(written) {
                Some(Plain::Str(content)) => Literal::string(content),
                Some(Plain::Int(value)) => Literal::u64_unsuffixed(value),
                // Parsing the written text keeps the literal's exact value and kind.
                None => written.parse().ok()?,
            };
            l.set_span(span);
            Some(l.into())
        }
        _ => None,
    }
}

/// Rebuilds the trees of `records`, every token with the span its id names. None when a record
/// is not valid (unknown kind or delimiter, text outside the blob, a span id outside the table,
/// a group running past its parent, an unparsable literal). Nesting uses an explicit stack.
///
/// This runs once per output token and is mostly built unoptimised, so it keeps to plain loops
/// and indexing: the trees of all open groups share one vector (a group takes its trees off the
/// end when it closes), and the only calls per record are the ones that make a token.
pub fn rebuild(records: &[Record], blob: &[u8], spans: &Spans) -> Option<TokenStream> {
    let blob = std::str::from_utf8(blob).ok()?;
    let table = spans.spans();
    let mut trees: Vec<TokenTree> = Vec::with_capacity(records.len());
    let mut open: Vec<Frame> = Vec::new();
    let mut i = 0;
    loop {
        while let Some(frame) = open.last() {
            if frame.end != i {
                break;
            }
            let mut g = Group::new(frame.delimiter, trees.drain(frame.first..).collect());
            g.set_span(frame.span);
            open.pop();
            trees.push(g.into());
        }
        if i == records.len() {
            break;
        }
        let r = &records[i];
        let id = r.span as usize;
        if id >= table.len() {
            return None;
        }
        let span = table[id];
        if r.flags & ffi::FLAG_REUSE != 0 {
            // A received tree, content and all.
            let tree = spans.tree(r.span).filter(|t| kind_of(t) == r.kind)?;
            trees.push(tree);
        } else if r.kind == ffi::KIND_GROUP {
            let limit = match open.last() {
                Some(frame) => frame.end,
                None => records.len(),
            };
            // `i` is below `limit`, and the content must end by it.
            if r.value as usize > limit - i - 1 {
                return None;
            }
            let end = i + 1 + r.value as usize;
            // The compiler takes one span for a group; its delimiter spans follow from it.
            open.push(Frame {
                delimiter: delimiter(r.sub)?,
                span,
                end,
                first: trees.len(),
            });
        } else {
            trees.push(leaf(r, blob, span)?);
        }
        i += 1;
    }
    Some(trees.into_iter().collect())
}

#[cfg(test)]
mod tests {
    use super::{plain_literal, plausible_ident, Plain};

    #[test]
    fn only_literals_a_constructor_makes_alike_skip_the_lexer() {
        let cases = [
            (r#""custom""#, Some(Plain::Str("custom"))),
            (r#""""#, Some(Plain::Str(""))),
            (r#""{}-{} ~!""#, Some(Plain::Str("{}-{} ~!"))),
            ("0", Some(Plain::Int(0))),
            ("42", Some(Plain::Int(42))),
            (
                "9999999999999999999",
                Some(Plain::Int(9_999_999_999_999_999_999)),
            ),
            // Escapes, quotes and characters `Literal::string` writes differently.
            (r#""a\nb""#, None),
            (r#""a\"b""#, None),
            (r#""it's""#, None),
            ("\"tab\there\"", None),
            ("\"größe\"", None),
            // Other kinds, suffixes and forms whose text an integer would not print back.
            (r#""a"x"#, None),
            (r#"b"a""#, None),
            (r#"r"a""#, None),
            ("'a'", None),
            ("\"", None),
            ("007", None),
            ("1_000", None),
            ("1u8", None),
            ("1.5", None),
            ("-1", None),
            ("0x10", None),
            ("18446744073709551615", None),
            ("", None),
        ];
        for (written, plain) in cases {
            assert_eq!(plain_literal(written), plain, "{:?}", written);
        }
    }

    #[test]
    fn identifiers_are_told_from_garbage_by_either_path() {
        let cases = [
            ("a", false, true),
            ("_", false, true),
            ("_0", false, true),
            ("Abc_9", false, true),
            ("type", true, true),
            ("größe", false, true),
            ("数", false, true),
            ("", false, false),
            ("0a", false, false),
            ("a-b", false, false),
            ("a b", false, false),
            ("r#a", false, false),
            ("a\u{e9}-", false, false),
            ("9\u{e9}", false, false),
            ("self", true, false),
            ("_", true, false),
            ("crate", true, false),
        ];
        for (name, raw, ok) in cases {
            assert_eq!(plausible_ident(name, raw), ok, "{:?} raw {}", name, raw);
        }
    }
}
