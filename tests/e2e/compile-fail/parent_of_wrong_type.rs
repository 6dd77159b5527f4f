use quillow::instrument;

// A parent that is not one of the kinds the attribute takes is reported at the expression (its
// first token), with a message of its own where the compiler reads `#[diagnostic]` attributes.
#[instrument(parent = level)]
pub fn numbered(level: u8) {}

#[instrument(parent = 5)]
pub fn literal() {}

#[instrument(parent = Some(name.len()))]
pub fn computed(name: &str) {}
