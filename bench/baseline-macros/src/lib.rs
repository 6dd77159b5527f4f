//! Two attributes to measure the instrumenting attribute against.

use proc_macro::TokenStream;

/// Parses the item as a function with the syntax library and prints it back: what a macro built
/// on that library pays at least for every function it is put on.
#[proc_macro_attribute]
pub fn parse_and_print(_args: TokenStream, item: TokenStream) -> TokenStream {
    let function = syn::parse_macro_input!(item as syn::ItemFn);
    quote::quote!(#function).into()
}

/// Hands the item back untouched: the floor any attribute pays for being called.
#[proc_macro_attribute]
pub fn identity(_args: TokenStream, item: TokenStream) -> TokenStream {
    item
}
