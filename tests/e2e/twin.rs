//! The twin of an instrumented source file, for build scripts: the same text with every
//! `#[instrument...]` line and the `use quillow::instrument;` line blanked, so that line and
//! column numbers stay the same. Shared by the end-to-end crates of every edition.

use std::fs;
use std::path::Path;

/// Writes `plain_NAME` into `out` for each file `cases` names (relative to the package).
pub fn write_twins(cases: &[&str], out: &Path) {
    for case in cases {
        println!("cargo:rerun-if-changed={}", case);
        let text = fs::read_to_string(case).unwrap();
        let name = case.rsplit('/').next().unwrap();
        fs::write(
            out.join(format!("plain_{}", name)),
            without_attribute(&text),
        )
        .unwrap();
    }
}

fn without_attribute(text: &str) -> String {
    let mut out = String::new();
    for line in text.lines() {
        let t = line.trim_start();
        let attribute = t.starts_with("#[instrument") || t.starts_with("#[quillow::instrument");
        if !(attribute || t == "use quillow::instrument;") {
            out.push_str(line);
        }
        out.push('\n');
    }
    out
}
