//! Where the lines of the [`console`](crate::console) and the [`json`](crate::json) output go.
//!
//! A subscriber hands its writer one whole line at a time (the text ends with its newline), and
//! each kind of writer keeps lines whole:
//!
//! - **A function that makes a writer for each line**, [`per_line`]`(std::io::stderr)`: the line
//!   goes out in one `write_all` through the destination's own lock and nothing else, so threads
//!   do not wait for each other in quillow. The console writes to standard error and the JSON
//!   output to standard output this way unless told otherwise.
//! - **Any `Write + Send` value**, such as a file or a buffer: written under a lock that the
//!   subscriber keeps for it, one line at a time, flushed after each.
//! - **[`NonBlocking`]**: the line is copied into a bounded queue and a thread of its own writes it,
//!   so the instrumented thread never waits for the output. When the queue is full the line is
//!   dropped and counted ([`NonBlocking::dropped_lines`]); [`FlushGuard`] writes what is queued
//!   when dropped. For programs whose output is slow (a pipe, a terminal, a network file system)
//!   or whose threads must not stall on it.
//! - **[`TestWriter`]**: the line is printed as `print!` prints, so the test harness captures it
//!   and shows it only for a test that fails (`with_test_writer()` on the builders).
//!
//! ```
//! use quillow::console::Console;
//!
//! let (writer, guard) = quillow::writer::NonBlocking::new(std::io::stderr());
//! let console = Console::builder().with_writer(writer.clone()).build();
//! quillow::with_default(console, || quillow::info!("queued, then written by another thread"));
//! drop(guard); // writes everything still queued, then ends the writer thread
//! assert_eq!(writer.dropped_lines(), 0);
//! ```
//!
//! What a synchronous writer does when it fails or panics reaches the code that logged: an error
//! is ignored (the line is lost, there is nowhere to report it) and a panic goes on as a panic.
//! The non-blocking writer counts the lines of a failed or panicked write as dropped and goes on.

mod non_blocking;
mod test_writer;

pub use self::non_blocking::{Builder, FlushGuard, NonBlocking};
pub use self::test_writer::TestWriter;

use std::io::{self, Write};
use std::sync::Mutex;

/// Where a subscriber's lines go: see the [module](self) documentation. Made from anything that
/// implements [`IntoWriter`].
pub struct Writer(Box<dyn WriteLine>);

/// What the builders' `with_writer` takes: a `Write + Send` value (written under a lock), the
/// result of [`per_line`], a [`NonBlocking`] writer or a [`TestWriter`].
pub trait IntoWriter {
    /// The writer that the subscriber keeps.
    fn into_writer(self) -> Writer;
}

// One kind of destination; `line` ends with its newline.
trait WriteLine: Send + Sync {
    fn write_line(&self, line: &str);
}

impl Writer {
    /// Writes one line, newline included.
    pub(crate) fn write_line(&self, line: &str) {
        self.0.write_line(line)
    }

    pub(crate) fn stderr() -> Writer {
        per_line(io::stderr)
    }

    pub(crate) fn stdout() -> Writer {
        per_line(io::stdout)
    }
}

/// A writer that calls `make` for each line and writes the line to what it returns, in one
/// `write_all` followed by a flush. Quillow takes no lock of its own for it: with
/// `std::io::stderr` or `std::io::stdout` the only lock is the stream's, held for one line.
///
/// ```
/// use quillow::console::Console;
///
/// let console = Console::builder()
///     .with_writer(quillow::writer::per_line(std::io::stdout))
///     .build();
/// quillow::with_default(console, || quillow::info!("to standard output"));
/// ```
pub fn per_line<F, W>(make: F) -> Writer
where
    F: Fn() -> W + Send + Sync + 'static,
    W: Write,
{
    Writer(Box::new(PerLine(make)))
}

struct PerLine<F>(F);

impl<F, W> WriteLine for PerLine<F>
where
    F: Fn() -> W + Send + Sync,
    W: Write,
{
    fn write_line(&self, line: &str) {
        write_whole(&mut (self.0)(), line)
    }
}

struct Locked<W>(Mutex<W>);

impl<W: Write + Send> WriteLine for Locked<W> {
    fn write_line(&self, line: &str) {
        // A panic of the writer leaves at worst a partial line behind; the next ones still go.
        let mut writer = self
            .0
            .lock()
            .unwrap_or_else(|poisoned| poisoned.into_inner());
        write_whole(&mut *writer, line)
    }
}

// Writes the line in one `write_all` and flushes. Output that cannot be written has nowhere to
// report that; dropping the line keeps the program running.
fn write_whole(writer: &mut impl Write, line: &str) {
    let _ = writer
        .write_all(line.as_bytes())
        .and_then(|()| writer.flush());
}

impl<W: Write + Send + 'static> IntoWriter for W {
    fn into_writer(self) -> Writer {
        Writer(Box::new(Locked(Mutex::new(self))))
    }
}

impl IntoWriter for Writer {
    fn into_writer(self) -> Writer {
        self
    }
}
