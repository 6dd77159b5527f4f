//! The C interface of the core, mirrored from `bridge/abi.h`, and an owner for its output.

use std::os::raw::c_char;

pub const ABI_VERSION: u32 = 4;

pub const KIND_IDENT: u8 = 0;
pub const KIND_PUNCT: u8 = 1;
pub const KIND_LITERAL: u8 = 2;
pub const KIND_GROUP: u8 = 3;

pub const FLAG_JOINT: u8 = 1;
pub const FLAG_RAW_IDENT: u8 = 2;
pub const FLAG_REUSE: u8 = 4;
pub const FLAG_WITHHELD: u8 = 8;

pub const INPUT_REUSE: u32 = 1;

pub const DELIM_PARENTHESIS: u8 = 0;
pub const DELIM_BRACE: u8 = 1;
pub const DELIM_BRACKET: u8 = 2;
pub const DELIM_NONE: u8 = 3;

pub const LIT_UNKNOWN: u8 = 255;

/// One token tree node; see `bridge/abi.h` for what each field holds per kind.
#[repr(C)]
#[derive(Clone, Copy, Default)]
pub struct Record {
    pub kind: u8,
    pub flags: u8,
    pub sub: u8,
    pub reserved: u8,
    pub value: u32,
    pub text_offset: u32,
    pub text_len: u32,
    pub span: u32,
    pub open: u32,
    pub close: u32,
}

// The C side asserts the same size, so a layout drift fails to build instead of misreading.
const _: () = assert!(std::mem::size_of::<Record>() == 28);

#[repr(C)]
pub struct Tokens {
    pub records: *const Record,
    pub record_count: usize,
    pub text: *const u8,
    pub text_len: usize,
}

#[repr(C)]
pub struct Input {
    pub abi_version: u32,
    pub span_count: u32,
    pub args: Tokens,
    pub item: Tokens,
    pub options: u32,
}

#[repr(C)]
pub struct Output {
    pub abi_version: u32,
    pub tokens: Tokens,
}

extern "C" {
    fn quillow_expand(input: *const Input) -> *mut Output;
    fn quillow_free(output: *mut Output);
    fn quillow_internal_failure_message() -> *const c_char;
    fn quillow_body_may_matter(text: *const u8, len: usize, in_async_fn: u32) -> u32;
}

/// A flat token stream owned by the Rust side.
#[derive(Default)]
pub struct Flat {
    pub records: Vec<Record>,
    pub text: Vec<u8>,
}

impl Flat {
    fn borrow(&self) -> Tokens {
        Tokens {
            records: self.records.as_ptr(),
            record_count: self.records.len(),
            text: self.text.as_ptr(),
            text_len: self.text.len(),
        }
    }
}

/// The core's output, released when dropped.
pub struct Expansion {
    output: *mut Output,
}

impl Expansion {
    pub fn records(&self) -> &[Record] {
        // SAFETY: `output` is non-null (checked in `expand`) and owned until drop; the core
        // promises `record_count` records behind a non-null pointer.
        let t = unsafe { &(*self.output).tokens };
        if t.record_count == 0 || t.records.is_null() {
            return &[];
        }
        unsafe { std::slice::from_raw_parts(t.records, t.record_count) }
    }

    pub fn text(&self) -> &[u8] {
        // SAFETY: as for `records`.
        let t = unsafe { &(*self.output).tokens };
        if t.text_len == 0 || t.text.is_null() {
            return &[];
        }
        unsafe { std::slice::from_raw_parts(t.text, t.text_len) }
    }
}

impl Drop for Expansion {
    fn drop(&mut self) {
        // SAFETY: made by `quillow_expand` and released exactly once.
        unsafe { quillow_free(self.output) }
    }
}

/// Runs the core on both streams; `span_count` is the size of the span table they index. The
/// output may name received trees for reuse (`FLAG_REUSE`), which `Spans` keeps. None when the
/// core could not even produce its own error output.
pub fn expand(args: &Flat, item: &Flat, span_count: u32) -> Option<Expansion> {
    let input = Input {
        abi_version: ABI_VERSION,
        span_count,
        args: args.borrow(),
        item: item.borrow(),
        options: INPUT_REUSE,
    };
    // SAFETY: `input` and the buffers it points into outlive the call; the core copies what it
    // keeps and never unwinds (it catches everything at its boundary).
    let output = unsafe { quillow_expand(&input) };
    if output.is_null() {
        return None;
    }
    let expansion = Expansion { output };
    // SAFETY: non-null output of `quillow_expand`.
    if unsafe { (*output).abi_version } != ABI_VERSION {
        return None;
    }
    Some(expansion)
}

/// Whether the core may read the function body printed as `text` differently from an empty one;
/// see `flatten::flatten_item`.
pub fn body_may_matter(text: &str, in_async_fn: bool) -> bool {
    // SAFETY: the call reads `text.len()` bytes of `text` and keeps nothing.
    unsafe { quillow_body_may_matter(text.as_ptr(), text.len(), u32::from(in_async_fn)) != 0 }
}

/// The fixed message for failures found on this side, declared once in the core.
pub fn internal_failure_message() -> String {
    // SAFETY: a static NUL-terminated string.
    let text = unsafe { std::ffi::CStr::from_ptr(quillow_internal_failure_message()) };
    text.to_string_lossy().into_owned()
}
