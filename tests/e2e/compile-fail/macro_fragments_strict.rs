// Every function of the end-to-end crate's src/fragments.rs written again as a `const fn`: the
// attribute refuses a `const fn` only on its strict path, so each must give that refusal and
// nothing else, which shows that every fragment and `$crate` was read there. (The `async fn`
// is left out: the compiler refuses `const async fn` before any attribute runs.)
#[path = "../src/macro_support.rs"]
pub mod macro_support;

include!("../src/fragments.rs");

pub mod as_const {
    use quillow::instrument;

    dollar_crate_everywhere!([const] through_dollar_crate);
    signature_fragments!([const] inline, pub, in_signature, "Rust", 'a, Clone, (u8, u8), (a, b), (b, a));
    body_fragments!([const] in_body, 'outer, crate::macro_support::Wrap, u8, 7 | 8, 3 + 4, 5, { 0 }, {}, let _s = 1, fn helper() -> u8 { 1 }, (), allow(unused_variables));
    argument_fragments!([const] in_arguments, "named by a fragment", "fragment::target", "warn", custom, 40 + 2, hidden, quillow::Level::INFO);
    pub struct Other(pub u8);
    method_fragments!([const] Other, 'p, with_other, Clone);
}
