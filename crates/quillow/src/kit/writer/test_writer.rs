//! The writer whose lines the test harness captures.

use super::{IntoWriter, WriteLine, Writer};

/// Prints each line as `print!` does, so that the test harness captures it: the lines of a test
/// that passes are not shown, those of a test that fails are shown with its other output (and
/// all of them with `cargo test -- --nocapture`). Writing to the standard streams' handles
/// instead would bypass the capture. The harness captures the test's own thread and the threads
/// it spawns.
///
/// ```
/// use quillow::console::Console;
///
/// // In a #[test] function:
/// let console = Console::builder().with_test_writer().build();
/// quillow::with_default(console, || quillow::info!("shown only if the test fails"));
/// ```
#[derive(Clone, Copy, Debug, Default)]
pub struct TestWriter;

impl WriteLine for TestWriter {
    fn write_line(&self, line: &str) {
        print!("{}", line);
    }
}

impl IntoWriter for TestWriter {
    fn into_writer(self) -> Writer {
        Writer(Box::new(self))
    }
}
