//! Code of the 2015 edition, compiled twice like the main end-to-end crate: `instrumented` as
//! written, `plain` from a copy without the attribute lines (see build.rs). Trait objects
//! without `dyn`, `try!` and trait functions with parameters of a bare type are what this
//! edition writes.
#![allow(anonymous_parameters, bare_trait_objects, deprecated)]

extern crate quillow;

#[path = "cases.rs"]
pub mod instrumented;

pub mod plain {
    include!(concat!(env!("OUT_DIR"), "/plain_cases.rs"));
}
