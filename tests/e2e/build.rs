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

/// Parameters of the functions in `wide.rs`: far more than any recursion limit of macros.
const WIDTH: usize = 1000;

/// References in the parameter types of `deep_types.rs`: more than the compiler's default
/// recursion limit (128), which checking a recording trait once per reference would reach.
const TYPE_DEPTH: usize = 300;

/// Vectors of vectors in `deep_types.rs`: past the 100 levels that the attribute records with
/// `Debug`, within the 128 that the compiler builds.
const VEC_DEPTH: usize = 110;

fn main() {
    let out = PathBuf::from(env::var("OUT_DIR").unwrap());
    twin::write_twins(CASES, &out);
    fs::write(out.join("deep.rs"), deeply_nested(DEPTH)).unwrap();
    fs::write(out.join("wide.rs"), many_parameters(WIDTH)).unwrap();
    fs::write(out.join("deep_types.rs"), deep_types(TYPE_DEPTH)).unwrap();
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

/// Two annotated functions with `width` parameters each, recorded by value (`u32`) and with
/// `Debug` (`Vec<u8>`) in turn; the second adds custom fields, whose sigils take the macros'
/// slower path.
fn many_parameters(width: usize) -> String {
    let params: Vec<String> = (0..width)
        .map(|i| format!("p{}: {}", i, if i % 2 == 0 { "u32" } else { "Vec<u8>" }))
        .collect();
    let sum: Vec<String> = (0..width)
        .map(|i| {
            if i % 2 == 0 {
                format!("p{} as usize", i)
            } else {
                format!("p{}.len()", i)
            }
        })
        .collect();
    let body = format!("({}) -> usize {{ {} }}", params.join(", "), sum.join(" + "));
    // Arguments i (u32) and vec![0; i % 3] (Vec<u8>), and the sum the functions return.
    let args: Vec<String> = (0..width)
        .map(|i| {
            if i % 2 == 0 {
                i.to_string()
            } else {
                format!("vec![0; {}]", i % 3)
            }
        })
        .collect();
    let expected: usize = (0..width).map(|i| if i % 2 == 0 { i } else { i % 3 }).sum();
    format!(
        "pub const WIDTH: usize = {};\n\
         #[allow(clippy::too_many_arguments)]\n\
         #[quillow::instrument]\n\
         pub fn wide{}\n\
         #[allow(clippy::too_many_arguments)]\n\
         #[quillow::instrument(fields(first = %p0, last = ?p{}, empty))]\n\
         pub fn wide_with_fields{}\n\
         pub const EXPECTED: usize = {};\n\
         pub fn call_wide() -> usize {{ wide({}) }}\n\
         pub fn call_wide_with_fields() -> usize {{ wide_with_fields({}) }}\n",
        width,
        body,
        width - 1,
        body,
        expected,
        args.join(", "),
        args.join(", ")
    )
}

/// Annotated functions whose parameters have types nested deep: `depth` references to a value
/// recorded natively and to one recorded with `Debug`, and vectors of vectors just past the depth
/// that the attribute records with `Debug` (the compiler builds no deeper ones; the compile-fail
/// case `deep_parameter_types` checks deeper ones).
fn deep_types(depth: usize) -> String {
    let refs = "&".repeat(depth);
    let derefs = "*".repeat(depth);
    let vecs = format!("{}u8{}", "Vec<".repeat(VEC_DEPTH), ">".repeat(VEC_DEPTH));
    format!(
        "pub const VEC_DEPTH: usize = {vec_depth};\n\
         #[quillow::instrument]\n\
         pub fn by_value(x: {refs}u32) -> u32 {{ {derefs}x }}\n\
         #[quillow::instrument]\n\
         pub fn by_debug(v: {refs}Vec<u8>) -> usize {{ ({derefs}v).len() }}\n\
         #[quillow::instrument]\n\
         pub fn vecs(v: {vecs}) -> usize {{ v.len() }}\n\
         pub fn call_all() -> (u32, usize, usize) {{\n\
             (by_value({refs}5), by_debug({refs}vec![1, 2]), vecs(Vec::new()))\n\
         }}\n",
        vec_depth = VEC_DEPTH,
        refs = refs,
        derefs = derefs,
        vecs = vecs,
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
