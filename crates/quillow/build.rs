//! Tells the crate which diagnostic attributes the compiler reads: `#[diagnostic::...]`, which
//! gives a mistaken argument of the attribute a message of its own, is read from Rust 1.78 on and
//! refused before.

use std::env;
use std::process::Command;

fn main() {
    println!("cargo:rerun-if-changed=build.rs");
    let minor = rustc_minor();
    // Cargo 1.80 and later check the names of cfgs; older ones do not know the instruction.
    if minor >= 80 {
        println!("cargo:rustc-check-cfg=cfg(quillow_diagnostic_namespace)");
    }
    if minor >= 78 {
        println!("cargo:rustc-cfg=quillow_diagnostic_namespace");
    }
}

/// The minor version of the compiler cargo uses ("rustc 1.63.0 (...)" gives 63), 0 when unknown.
fn rustc_minor() -> u32 {
    let rustc = env::var_os("RUSTC").unwrap_or_else(|| "rustc".into());
    let output = match Command::new(rustc).arg("--version").output() {
        Ok(output) => output,
        Err(_) => return 0,
    };
    String::from_utf8_lossy(&output.stdout)
        .split_whitespace()
        .nth(1)
        .and_then(|version| version.split('.').nth(1))
        .and_then(|minor| minor.parse().ok())
        .unwrap_or(0)
}
