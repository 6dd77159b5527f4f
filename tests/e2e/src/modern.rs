// Syntax newer than Rust 1.63: C string literals (1.77), labeled blocks (1.65) and let-else
// (1.65). Compiled twice like cases.rs, and only by a compiler that has them (see build.rs).

use quillow::instrument;

#[instrument]
pub fn c_strings() -> String {
    let plain = c"plain";
    let raw = cr#"raw "c""#;
    let escaped = c"\x41\u{e9}";
    format!("{plain:?}|{raw:?}|{escaped:?}")
}

#[instrument]
pub fn first_long_word<'a>(words: &[&'a str]) -> Option<&'a str> {
    let found = 'search: {
        for w in words {
            if w.len() > 3 {
                break 'search Some(*w);
            }
        }
        None
    };
    let Some(word) = found else {
        return None;
    };
    Some(word)
}
