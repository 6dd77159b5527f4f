//! The `#[instrument]` attribute macro.
//!
//! This crate makes no decision about the output. It writes the compiler's token streams as flat
//! buffers, hands them to the C++ core over a C interface (`bridge/abi.h`), and rebuilds the
//! core's answer with exactly the spans it refers to. The one thing it chooses is to leave out a
//! function body's content when the core cannot read it differently, under a check that the
//! answer hands that body back whole. The core is compiled by `build.rs`.
extern crate proc_macro;

mod ffi;
mod flatten;
mod rebuild;

use std::panic::{self, AssertUnwindSafe};

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

/// Defined in the `quillow-macros` crate and used through `quillow`, which re-exports it and
/// whose code it generates calls; `quillow`'s documentation of `instrument` describes every
/// argument.
///
/// ```
/// use quillow::instrument;
///
/// #[instrument(ret)]
/// fn add(a: u32, b: u32) -> u32 {
///     a + b
/// }
///
/// assert_eq!(add(2, 3), 5);
/// ```
#[proc_macro_attribute]
pub fn instrument(args: TokenStream, item: TokenStream) -> TokenStream {
    // Nothing below is expected to panic; the guard keeps the compiler going if it does.
    match panic::catch_unwind(AssertUnwindSafe(|| expand(args, item))) {
        Ok(Some(tokens)) => tokens,
        _ => internal_failure(),
    }
}

fn expand(args: TokenStream, item: TokenStream) -> Option<TokenStream> {
    let mut spans = flatten::Spans::new();
    let args = flatten::flatten(args, &mut spans)?;
    let item = flatten::flatten_item(item, &mut spans)?;
    let expansion = ffi::expand(&args, &item.flat, spans.count()?)?;
    let expansion = match item.opaque_body {
        // The body went without its content. That is sound only when the output hands it back
        // whole, by reuse, exactly once: any other output (a refusal, a body taken apart or
        // dropped) may have depended on the content, so the item is expanded again in full.
        Some(body) if !reuses_once(expansion.records(), body) => {
            let full = flatten::flatten(item.stream(&spans)?, &mut spans)?;
            ffi::expand(&args, &full, spans.count()?)?
        }
        _ => expansion,
    };
    rebuild::rebuild(expansion.records(), expansion.text(), &spans)
}

// Whether exactly one record of `records` stands for the received tree of span `id`.
fn reuses_once(records: &[ffi::Record], id: u32) -> bool {
    let mut count = 0;
    for r in records {
        if r.span == id && r.flags & ffi::FLAG_REUSE != 0 {
            count += 1;
        }
    }
    count == 1
}

/// `::core::compile_error! { "..." }` at the call site, for failures found on this side.
fn internal_failure() -> TokenStream {
    let span = Span::call_site();
    let mut tokens = Vec::<TokenTree>::new();
    let punct = |c: char, spacing: Spacing| {
        let mut p = Punct::new(c, spacing);
        p.set_span(span);
        TokenTree::from(p)
    };
    tokens.push(punct(':', Spacing::Joint));
    tokens.push(punct(':', Spacing::Alone));
    tokens.push(Ident::new("core", span).into());
    tokens.push(punct(':', Spacing::Joint));
    tokens.push(punct(':', Spacing::Alone));
    tokens.push(Ident::new("compile_error", span).into());
    tokens.push(punct('!', Spacing::Alone));
    let mut message = Literal::string(&ffi::internal_failure_message());
    message.set_span(span);
    let mut body = Group::new(Delimiter::Brace, TokenTree::from(message).into());
    body.set_span(span);
    tokens.push(body.into());
    tokens.into_iter().collect()
}
