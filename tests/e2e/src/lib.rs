//! The same functions compiled twice: `instrumented` as written, with `#[instrument]`, and
//! `plain` from a copy of the text with the attribute lines blanked (see build.rs). The tests
//! call both and require the same results, `line!()` and `column!()` included, which holds only
//! when every token comes back from the macro with its value and its span.
//!
//! The cases are written to cover kinds of tokens and syntax, not in the best style; the lints
//! below are about that style. Any other lint that clippy raises here comes from what the
//! attribute generates.
#![allow(
    clippy::absurd_extreme_comparisons,
    clippy::missing_safety_doc,
    clippy::never_loop,
    clippy::question_mark,
    clippy::useless_vec
)]

// The pedantic lint about uses of `_name` bindings: the attribute's uses must not count. The
// lints forbidden here are ones that the generated code must not `allow`, which a `forbid`
// refuses. (Not `unreachable_code`: Rust 1.63's own `?` allows it.)
#[deny(clippy::used_underscore_binding)]
#[forbid(unknown_lints, clippy::redundant_closure_call, clippy::unit_arg)]
#[path = "cases.rs"]
pub mod instrumented;

// Blanking the attribute line leaves an empty line after some doc comments.
#[allow(clippy::empty_line_after_doc_comments)]
pub mod plain {
    include!(concat!(env!("OUT_DIR"), "/plain_cases.rs"));
}

pub mod macro_support;

#[path = "fragments.rs"]
pub mod instrumented_fragments;

#[allow(clippy::empty_line_after_doc_comments)]
pub mod plain_fragments {
    include!(concat!(env!("OUT_DIR"), "/plain_fragments.rs"));
}

#[cfg(quillow_modern_rust)]
#[path = "modern.rs"]
pub mod instrumented_modern;

#[cfg(quillow_modern_rust)]
#[allow(clippy::empty_line_after_doc_comments)]
pub mod plain_modern {
    include!(concat!(env!("OUT_DIR"), "/plain_modern.rs"));
}

/// An annotated function holding thousands of nested groups (written by build.rs).
pub mod deep {
    include!(concat!(env!("OUT_DIR"), "/deep.rs"));
}

/// Annotated functions whose parameter types nest hundreds of levels deep (written by build.rs).
#[allow(clippy::type_complexity)]
pub mod deep_types {
    include!(concat!(env!("OUT_DIR"), "/deep_types.rs"));
}

/// Annotated functions with a thousand parameters (written by build.rs).
pub mod wide {
    include!(concat!(env!("OUT_DIR"), "/wide.rs"));
}
