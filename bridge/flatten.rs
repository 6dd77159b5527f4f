//! `proc_macro` token streams written as flat buffers, with their spans kept in a table.

use std::fmt;
use std::io::Write;

use proc_macro::{Delimiter, Group, Spacing, Span, TokenStream, TokenTree};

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

    /// The spans by id.
    pub fn spans(&self) -> &[Span] {
        &self.spans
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

// Writes the record of one tree and keeps the tree by its span id. A group's record says it has
// no content; the caller walks the content, or leaves it out on purpose.
fn push_tree(flat: &mut Flat, spans: &mut Spans, tree: TokenTree) -> Option<()> {
    let mut r = Record::default();
    match &tree {
        TokenTree::Group(g) => {
            r.kind = ffi::KIND_GROUP;
            r.sub = delimiter_code(g.delimiter());
            r.span = spans.add(g.span())?;
            r.open = spans.add(g.span_open())?;
            r.close = spans.add(g.span_close())?;
        }
        TokenTree::Ident(i) => {
            r.kind = ffi::KIND_IDENT;
            r.span = spans.add(i.span())?;
            push_text(flat, &mut r, i)?;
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
            push_text(flat, &mut r, l)?;
        }
    }
    if r.kind != ffi::KIND_GROUP {
        r.open = r.span;
        r.close = r.span;
    }
    spans.trees[r.span as usize] = Some(tree);
    flat.records.push(r);
    Some(())
}

// Writes `stream` in preorder as the content of the group record at `owner` (or at the top
// level). Groups are walked with an explicit stack of iterators, so any nesting depth costs heap
// only. None when a count outgrows the 32-bit fields.
fn walk(
    flat: &mut Flat,
    spans: &mut Spans,
    stream: TokenStream,
    owner: Option<usize>,
) -> Option<()> {
    // Each level: the iterator over a stream and the index of the group record that owns it.
    let mut stack = vec![(stream.into_iter(), owner)];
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
        let content = match &tree {
            TokenTree::Group(g) => Some(g.stream()),
            _ => None,
        };
        let index = flat.records.len();
        push_tree(flat, spans, tree)?;
        if let Some(content) = content {
            stack.push((content.into_iter(), Some(index)));
        }
    }
    Some(())
}

/// Writes `stream` in preorder, every group with its content.
pub fn flatten(stream: TokenStream, spans: &mut Spans) -> Option<Flat> {
    let mut flat = Flat::default();
    walk(&mut flat, spans, stream, None)?;
    Some(flat)
}

/// The item as written for the core, and the span id of its body when the body went without its
/// content (see `flatten_item`).
pub struct Item {
    pub flat: Flat,
    pub opaque_body: Option<u32>,
    /// The span ids of the item's top-level trees, to write the item again in full.
    top_level: Vec<u32>,
}

impl Item {
    /// The item as received, from the trees kept in `spans`.
    pub fn stream(&self, spans: &Spans) -> Option<TokenStream> {
        self.top_level.iter().map(|&id| spans.tree(id)).collect()
    }
}

/// Writes the item like `flatten`, except that a final brace group whose content nothing in the
/// core can read differently is written as an empty group with the body's own span ids. The
/// core then handles `{}` and, where it hands the body back unchanged, names it for reuse, so
/// the real body comes back without its tokens ever crossing: the body is most of the input,
/// and walking it is most of the bridge's cost. The caller must check that the output hands
/// the body back exactly once and otherwise write the item again in full.
pub fn flatten_item(stream: TokenStream, spans: &mut Spans) -> Option<Item> {
    let trees: Vec<TokenTree> = stream.into_iter().collect();
    let mut item = Item {
        flat: Flat::default(),
        opaque_body: None,
        top_level: Vec::with_capacity(trees.len()),
    };
    let last = trees.len().wrapping_sub(1);
    // `async` before `fn`, not a function named so in the 2015 edition.
    let (mut is_async, mut seen_fn) = (false, false);
    for (i, tree) in trees.into_iter().enumerate() {
        let index = item.flat.records.len();
        let content = match &tree {
            TokenTree::Group(g) if i == last && g.delimiter() == Delimiter::Brace => {
                body_may_matter(g, is_async).then(|| g.stream())
            }
            TokenTree::Group(g) => Some(g.stream()),
            _ => None,
        };
        let opaque = matches!(tree, TokenTree::Group(_)) && content.is_none();
        push_tree(&mut item.flat, spans, tree)?;
        let r = item.flat.records[index];
        item.top_level.push(r.span);
        if r.kind == ffi::KIND_IDENT && r.flags == 0 {
            let start = r.text_offset as usize;
            let word = &item.flat.text[start..start + r.text_len as usize];
            is_async |= !seen_fn && word == b"async";
            seen_fn |= word == b"fn";
        }
        if opaque {
            item.flat.records[index].flags |= ffi::FLAG_WITHHELD;
            item.opaque_body = Some(r.span);
        } else if let Some(content) = content {
            walk(&mut item.flat, spans, content, Some(index))?;
        }
    }
    Some(item)
}

// Whether the core may read the content of the body `g` of an item differently from an empty
// one, which the core tells from the body printed as text (`ffi::body_may_matter`). Printing is
// one call into the compiler and measures cheaper than reading even the body's first tree, which
// hands over the whole top level and drops a handle per group in it. A `const fn` is not told
// apart here: its refusal drops the body, so the caller's check writes it again in full, and a
// body that does not parse is then wrapped rather than refused.
fn body_may_matter(g: &Group, is_async: bool) -> bool {
    ffi::body_may_matter(&g.to_string(), is_async)
}
