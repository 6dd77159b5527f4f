r#"raw "# b"\xff" c"nul" br##"x"## 'a' '\u{1F600}' 1_000u32 0x1f 1.5e-3f64 1.. /* a /* nested */ comment */ /// doc
//! inner doc
r#type größe $x ..= ::<>