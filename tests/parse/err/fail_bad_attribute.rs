#[doc = = "x"]
fn f() {}
