// Errors and lints in instrumented bodies, in both body forms and in async bodies, are the
// ones rustc reports for the same code without the attribute, at the same places.
use quillow::instrument;

#[instrument]
pub fn unreachable_after_return(x: u8) -> u8 {
    return x;
    x + 1
}

#[instrument(ret)]
pub fn unreachable_in_closure_form(x: u8) -> u8 {
    return x;
    x + 1
}

#[instrument]
pub async fn unused_in_async(x: u8) -> u8 {
    let unused = 3;
    x
}

#[instrument(err)]
pub fn wrong_return(x: u8) -> Result<String, String> {
    Ok(x)
}

#[instrument]
pub fn no_return_type(x: u8) {
    x
}

#[instrument]
pub fn mut_unused(mut x: u8) -> u8 {
    x
}

#[instrument(skip_all)]
pub fn unused_parameter(x: u8) -> u8 {
    3
}
