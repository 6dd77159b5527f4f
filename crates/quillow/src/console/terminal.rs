//! Whether standard error is a terminal, to decide about colours.

#[cfg(unix)]
pub(crate) fn stderr_is_terminal() -> bool {
    extern "C" {
        fn isatty(fd: i32) -> i32;
    }
    // Safety: isatty only inspects the descriptor number and has no preconditions.
    unsafe { isatty(2) == 1 }
}

#[cfg(not(unix))]
pub(crate) fn stderr_is_terminal() -> bool {
    false
}
