// A type error inside an annotated function is reported where it is written, exactly as it is
// without the attribute.
use quillow::instrument;

#[instrument]
pub fn length(x: u32) -> usize {
    let text: &str = x;
    text.len()
}

#[quillow::instrument(level = "debug")]
pub fn total(values: Vec<u32>) -> String {
    values.iter().sum::<u32>()
}
