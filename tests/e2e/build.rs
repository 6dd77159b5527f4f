//! Writes, for each instrumented source file, its twin without the attribute (see twin.rs). The
//! tests then compare both crates' behaviour.
//!
//! `modern.rs` holds syntax newer than Rust 1.63 and is compiled only by Rust 1.77 or later.

use std::env;
use std::fs;
use std::path::PathBuf;
use std::process::Command;

#[path = "twin.rs"]
mod twin;

const CASES: &[&str] = &["src/cases.rs", "src/modern.rs", "src/fragments.rs"];

/// Groups nested inside one another in `deep.rs`. rustc itself overflows its stack somewhere
/// between 5,000 and 20,000 levels; the macro must not add a limit of its own below that.
const DEPTH: usize = 3000;

fn main() {
    let out = PathBuf::from(env::var("OUT_DIR").unwrap());
    twin::write_twins(CASES, &out);
    fs::write(out.join("deep.rs"), deeply_nested(DEPTH)).unwrap();
    let minor = rustc_minor();
    if minor >= 80 {
        println!("cargo:rustc-check-cfg=cfg(quillow_modern_rust)");
    }
    if minor >= 77 {
        println!("cargo:rustc-cfg=quillow_modern_rust");
    }
}

/// An annotated function whose body holds `depth` nested groups, inside a macro call so that
/// rustc keeps them as plain tokens.
fn deeply_nested(depth: usize) -> String {
    let mut groups = String::new();
    for i in 0..depth {
        groups.push(['(', '[', '{'][i % 3]);
    }
    for i in (0..depth).rev() {
        groups.push([')', ']', '}'][i % 3]);
    }
    format!(
        "macro_rules! count_opening {{ ($($t:tt)*) => {{ stringify!($($t)*).matches(|c| \"([{{\".contains(c)).count() }} }}\n\
         pub const DEPTH: usize = {};\n\
         #[quillow::instrument]\n\
         pub fn deeply_nested() -> usize {{ count_opening!({}) }}\n",
        depth, groups
    )
}

fn rustc_minor() -> u32 {
    let rustc = env::var("RUSTC").unwrap_or_else(|_| "rustc".to_string());
    let version = Command::new(rustc).arg("--version").output().unwrap();
    // "rustc 1.63.0 (...)"
    String::from_utf8_lossy(&version.stdout)
        .split_whitespace()
        .nth(1)
        .and_then(|v| v.split('.').nth(1).map(str::to_string))
        .and_then(|m| m.parse().ok())
        .unwrap_or(0)
}
