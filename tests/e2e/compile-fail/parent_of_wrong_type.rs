use quillow::instrument;

// A parent that is not one of the kinds the attribute takes is reported at the expression.
#[instrument(parent = level)]
pub fn numbered(level: u8) {}
