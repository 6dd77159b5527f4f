//! `proc_macro` token streams written as flat buffers, with their spans kept in a table.

use proc_macro::{Delimiter, Ident, Spacing, Span, TokenStream, TokenTree};

use crate::ffi::{self, Flat, Record};

/// The spans of one expansion. Records refer to them by index; index 0 is the call site.
pub struct Spans {
    spans: Vec<Span>,
    /// Every `$crate` received, by the id of its span. `Ident::new` refuses that text, so the
    /// very identifier received is handed back.
    dollar_crates: Vec<(u32, Ident)>,
}

impl Spans {
    pub fn new() -> Spans {
        Spans {
            spans: vec![Span::call_site()],
            dollar_crates: Vec::new(),
        }
    }

    /// The `$crate` received at span `id`.
    pub fn dollar_crate(&self, id: u32) -> Option<Ident> {
        let at = self.dollar_crates.binary_search_by_key(&id, |e| e.0).ok()?;
        Some(self.dollar_crates[at].1.clone())
    }

    fn add(&mut self, span: Span) -> Option<u32> {
        let id = u32::try_from(self.spans.len()).ok()?;
        self.spans.push(span);
        Some(id)
    }

    pub fn count(&self) -> Option<u32> {
        u32::try_from(self.spans.len()).ok()
    }

    pub fn get(&self, id: u32) -> Option<Span> {
        self.spans.get(id as usize).copied()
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

fn push_text(flat: &mut Flat, record: &mut Record, text: &str) -> Option<()> {
    record.text_offset = u32::try_from(flat.text.len()).ok()?;
    record.text_len = u32::try_from(text.len()).ok()?;
    flat.text.extend_from_slice(text.as_bytes());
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
        match tree {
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
                let text = i.to_string();
                if text == "$crate" {
                    // Span ids only grow, so the table stays sorted.
                    spans.dollar_crates.push((r.span, i));
                }
                let name = match text.strip_prefix("r#") {
                    Some(name) => {
                        r.flags = ffi::FLAG_RAW_IDENT;
                        name
                    }
                    None => &text,
                };
                push_text(&mut flat, &mut r, name)?;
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
                push_text(&mut flat, &mut r, &l.to_string())?;
            }
        }
        if r.kind != ffi::KIND_GROUP {
            r.open = r.span;
            r.close = r.span;
        }
        flat.records.push(r);
    }
    Some(flat)
}
