//! Tells the runtime what its compiler can do, from `rustc --version` (std only).
//!
//! - `quillow_nested_panics_unwind`: a panic raised and caught while the thread unwinds from
//!   another is allowed from Rust 1.71 on (its release notes: "Rework handling of recursive
//!   panics"); before, any second panic aborts the process, caught or not.
//! - `quillow_diagnostic_namespace`: `#[diagnostic::...]`, which gives a mistaken argument of the
//!   attribute a message of its own, is read from Rust 1.78 on and refused before.

use std::env;
use std::process::Command;

// Each cfg and the minor version of Rust 1 from which it is set.
const FEATURES: &[(&str, u32)] = &[
    ("quillow_nested_panics_unwind", 71),
    ("quillow_diagnostic_namespace", 78),
];

fn main() {
    println!("cargo:rerun-if-changed=build.rs");
    let minor = rustc_minor_version();
    for &(cfg, since) in FEATURES {
        // Older compilers do not know the check-cfg key, and some warn about it.
        if minor.map_or(false, |minor| minor >= 80) {
            println!("cargo:rustc-check-cfg=cfg({})", cfg);
        }
        if minor.map_or(false, |minor| minor >= since) {
            println!("cargo:rustc-cfg={}", cfg);
        }
    }
}

// The minor version of the compiler cargo builds with: `rustc 1.63.0` gives 63. Unknown when
// the compiler cannot be run or its answer not read, and then taken as the oldest.
fn rustc_minor_version() -> Option<u32> {
    let rustc = env::var_os("RUSTC").unwrap_or_else(|| "rustc".into());
    let output = Command::new(rustc).arg("--version").output().ok()?;
    let text = String::from_utf8(output.stdout).ok()?;
    let version = text.split_whitespace().nth(1)?;
    let mut parts = version.split('.');
    if parts.next()? != "1" {
        return None;
    }
    parts.next()?.parse().ok()
}
