//! The `#[instrument]` attribute macro.
//!
//! This crate makes no decision about the tokens. It writes the compiler's token streams as flat
//! buffers, hands them to the C++ core over a C interface (`bridge/abi.h`), and rebuilds the
//! core's answer with exactly the spans it refers to. The core is compiled by `build.rs`.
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
    let item = flatten::flatten(item, &mut spans)?;
    let expansion = ffi::expand(&args, &item, spans.count()?)?;
    rebuild::rebuild(expansion.records(), expansion.text(), &spans)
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
