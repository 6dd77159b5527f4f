//! The `#[instrument]` attribute macro.
extern crate proc_macro;

use proc_macro::TokenStream;

/// Instruments a function: see the `quillow` crate.
#[proc_macro_attribute]
pub fn instrument(_args: TokenStream, item: TokenStream) -> TokenStream {
    item
}
