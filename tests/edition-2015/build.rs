//! Writes the twin of src/cases.rs without the attribute (see ../e2e/twin.rs).

use std::env;
use std::path::PathBuf;

#[path = "../e2e/twin.rs"]
mod twin;

fn main() {
    let out = PathBuf::from(env::var("OUT_DIR").unwrap());
    twin::write_twins(&["src/cases.rs"], &out);
}
