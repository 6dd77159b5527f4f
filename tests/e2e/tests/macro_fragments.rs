// Functions written by `macro_rules!` (src/fragments.rs) behave as their copies without the
// attribute, and are instrumented as written.

mod support;

use quillow::Level;
use quillow_e2e::instrumented_fragments as instrumented;
use quillow_e2e::macro_support::Unit;
use quillow_e2e::plain_fragments as plain;
use support::record;

#[test]
fn dollar_crate_in_every_position() {
    let (got, recorder) = record(|| instrumented::through_dollar_crate(Unit, "abc"));
    assert_eq!(got, plain::through_dollar_crate(Unit, "abc"));
    recorder
        .span("through_dollar_crate")
        .assert_level(Level::DEBUG)
        .assert_parent(None)
        .assert_field("extra", 7u64)
        .assert_follows_from(&[]);
}
