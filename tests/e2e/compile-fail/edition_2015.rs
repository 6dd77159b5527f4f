// A crate of the 2015 edition has no `core` at its crate root: the paths that the generated code
// writes from `::core` are at the call site, which resolves them in the macro's edition.
extern crate quillow;
use quillow::instrument;

#[instrument(err, ret)]
pub fn parse(ok: bool) -> Result<u8, String> {
    if ok {
        Ok(1)
    } else {
        Err("no".to_string())
    }
}

#[instrument(ret)]
pub fn double(n: u8) -> u8 {
    n * 2
}
