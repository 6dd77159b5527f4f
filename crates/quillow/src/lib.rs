//! Structured, span-based instrumentation.

pub use quillow_macros::instrument;
