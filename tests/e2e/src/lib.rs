//! The same functions compiled twice: `instrumented` as written, with `#[instrument]`, and
//! `plain` from a copy of the text with the attribute lines blanked (see build.rs). The tests
//! call both and require the same results, `line!()` and `column!()` included, which holds only
//! when every token comes back from the macro with its value and its span.

#[path = "cases.rs"]
pub mod instrumented;

pub mod plain {
    include!(concat!(env!("OUT_DIR"), "/plain_cases.rs"));
}

#[cfg(quillow_modern_rust)]
#[path = "modern.rs"]
pub mod instrumented_modern;

#[cfg(quillow_modern_rust)]
pub mod plain_modern {
    include!(concat!(env!("OUT_DIR"), "/plain_modern.rs"));
}

/// An annotated function holding thousands of nested groups (written by build.rs).
pub mod deep {
    include!(concat!(env!("OUT_DIR"), "/deep.rs"));
}
