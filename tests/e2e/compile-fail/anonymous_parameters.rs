// From the 2018 edition on, a trait's function wants a pattern for every parameter, as every
// other function does in every edition: the compiler's own errors, as without the attribute.
use quillow::instrument;

pub trait Scale: std::fmt::Debug {
    #[instrument]
    fn scaled(&self, u8) -> u8 {
        1
    }
}

#[instrument]
pub fn free(u8, &str) {}
