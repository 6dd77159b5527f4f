//! `proc_macro` token streams written as flat buffers, with their spans kept in a table.

use std::fmt;
use std::io::Write;

use proc_macro::{Delimiter, Spacing, Span, TokenStream, TokenTree};

use crate::ffi::{self, Flat, Record};

/// The spans of one expansion, and every tree received, by the id of its span. Records refer to
/// spans by index; index 0 is the call site. An output record marked `FLAG_REUSE` stands for the
/// tree received with its span id, which is handed back as it came: a whole group costs one
/// handle instead of a rebuilt token each, and a `$crate` (which `Ident::new` refuses) comes
/// back as the very identifier received.
pub struct Spans {
    spans: Vec<Span>,
    trees: Vec<Option<TokenTree>>,
}

impl Spans {
    pub fn new() -> Spans {
        Spans {
            spans: vec![Span::call_site()],
            trees: vec![None],
        }
    }

    fn add(&mut self, span: Span) -> Option<u32> {
        let id = u32::try_from(self.spans.len()).ok()?;
        self.spans.push(span);
        self.trees.push(None);
        Some(id)
    }

    pub fn count(&self) -> Option<u32> {
        u32::try_from(self.spans.len()).ok()
    }

    pub fn get(&self, id: u32) -> Option<Span> {
        self.spans.get(id as usize).copied()
    }

    /// The tree received with span `id`.
    pub fn tree(&self, id: u32) -> Option<TokenTree> {
        self.trees.get(id as usize)?.clone()
    }
}

fn delimiter_code(d: Delimiter) -> u8 {
    match d {
        Delimiter::Parenthesis => ffi::DELIM_PARENTHESIS,
        Delimiter::Brace => ffi::DELIM_BRACE,
        Delimiter::Bracket => ffi::DELIM_BRACKET,
        Delimiter::None => ffi::DELIM_NONE,
    }
}

// Appends the printed form of a token to the blob and points the record at it; written straight
// into the blob, with no string of its own per token. A raw identifier's `r#` is dropped and
// flagged. None when the blob outgrows the 32-bit fields.
fn push_text(flat: &mut Flat, record: &mut Record, token: &dyn fmt::Display) -> Option<()> {
    let start = flat.text.len();
    write!(flat.text, "{}", token).ok()?;
    if record.kind == ffi::KIND_IDENT && flat.text[start..].starts_with(b"r#") {
        flat.text.drain(start..start + 2);
        record.flags = ffi::FLAG_RAW_IDENT;
    }
    record.text_offset = u32::try_from(start).ok()?;
    record.text_len = u32::try_from(flat.text.len() - start).ok()?;
    Some(())
}

/// Writes `stream` in preorder. Groups are walked with an explicit stack of iterators, so any
/// nesting depth costs heap only. None when a count outgrows the 32-bit fields.
pub fn flatten(stream: TokenStream, spans: &mut Spans) -> Option<Flat> {
    let mut flat = Flat::default();
    // Each level: the iterator over a stream and the index of the group record that owns it.
    let mut stack = vec![(stream.into_iter(), None::<usize>)];
    while let Some((iter, owner)) = stack.last_mut() {
        let tree = match iter.next() {
            Some(tree) => tree,
            None => {
                if let Some(index) = *owner {
                    let content = flat.records.len() - index - 1;
                    flat.records[index].value = u32::try_from(content).ok()?;
                }
                stack.pop();
                continue;
            }
        };
        let mut r = Record::default();
        match &tree {
            TokenTree::Group(g) => {
                r.kind = ffi::KIND_GROUP;
                r.sub = delimiter_code(g.delimiter());
                r.span = spans.add(g.span())?;
                r.open = spans.add(g.span_open())?;
                r.close = spans.add(g.span_close())?;
                stack.push((g.stream().into_iter(), Some(flat.records.len())));
            }
            TokenTree::Ident(i) => {
                r.kind = ffi::KIND_IDENT;
                r.span = spans.add(i.span())?;
                push_text(&mut flat, &mut r, i)?;
            }
            TokenTree::Punct(p) => {
                r.kind = ffi::KIND_PUNCT;
                r.span = spans.add(p.span())?;
                r.value = p.as_char() as u32;
                if p.spacing() == Spacing::Joint {
                    r.flags = ffi::FLAG_JOINT;
                }
            }
            TokenTree::Literal(l) => {
                r.kind = ffi::KIND_LITERAL;
                r.sub = ffi::LIT_UNKNOWN;
                r.span = spans.add(l.span())?;
                push_text(&mut flat, &mut r, l)?;
            }
        }
        if r.kind != ffi::KIND_GROUP {
            r.open = r.span;
            r.close = r.span;
        }
        spans.trees[r.span as usize] = Some(tree);
        flat.records.push(r);
    }
    Some(flat)
}
