// A well-formed const fn is refused, with a semicolon so the refusal stands alone as an item.
#[instrument]
const fn constant() -> u8 { 1 }

// Skipping a parameter that does not exist is reported at the skipped name, inside the function.
#[instrument(skip(missing))]
fn skipper(present: u8) {}

// Bad arguments: only their error, the item vanishes.
#[instrument(level = "verbose")]
fn bad_level() {}

// Not a function: the lenient parse's error.
#[instrument]
struct NotAFunction;
