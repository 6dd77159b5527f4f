//! The writer that hands lines to a thread of its own through a bounded queue.

use super::{IntoWriter, WriteLine, Writer};
use std::io::Write;
use std::panic::{self, AssertUnwindSafe};
use std::sync::atomic::{AtomicU64, Ordering};
use std::sync::{Arc, Condvar, Mutex, MutexGuard};
use std::thread::{self, JoinHandle};
use std::time::Duration;

/// A writer that never makes the instrumented thread wait for the output: each line is copied
/// into a bounded queue, and a thread of its own writes what is queued to the inner writer, many
/// lines per write, flushing whenever the queue runs empty.
///
/// A line that finds the queue full is dropped and counted, as is a line written after the
/// [`FlushGuard`] was dropped and the lines of a write that failed or panicked (a panic of the
/// inner writer ends neither the writer thread nor the program): [`NonBlocking::dropped_lines`]
/// tells how many. [`Builder::wait_when_full`] makes a full queue wait for room instead.
///
/// Keep the guard for as long as lines are written, usually to the end of `main`: dropping it
/// writes everything queued and ends the thread. (`let (writer, _) = ...` would drop it at once;
/// bind it to a name such as `_guard`.) Clones of the writer share the queue.
///
/// ```
/// use quillow::console::Console;
/// use quillow::writer::NonBlocking;
///
/// let (writer, _guard) = NonBlocking::builder()
///     .capacity(10_000)
///     .spawn(std::io::stderr());
/// Console::builder().with_writer(writer).init();
/// quillow::info!("written by the writer thread");
/// ```
#[derive(Clone)]
pub struct NonBlocking {
    queue: Arc<Queue>,
}

/// Writes every line still queued and ends the writer thread when dropped; see [`NonBlocking`].
#[must_use = "dropping the guard ends the writer thread: bind it to a name such as `_guard`"]
pub struct FlushGuard {
    queue: Arc<Queue>,
    thread: Option<JoinHandle<()>>,
}

/// Configures a [`NonBlocking`] writer.
pub struct Builder {
    capacity: usize,
    wait_when_full: bool,
}

impl NonBlocking {
    /// The number of lines that the queue holds unless [`Builder::capacity`] says otherwise.
    pub const DEFAULT_CAPACITY: usize = 128 * 1024;

    /// A queue of [`DEFAULT_CAPACITY`](Self::DEFAULT_CAPACITY) lines in front of `writer`,
    /// dropping lines when it is full.
    ///
    /// # Panics
    ///
    /// When the writer thread cannot be started.
    pub fn new(writer: impl Write + Send + 'static) -> (NonBlocking, FlushGuard) {
        NonBlocking::builder().spawn(writer)
    }

    /// Starts a configuration.
    pub fn builder() -> Builder {
        Builder {
            capacity: NonBlocking::DEFAULT_CAPACITY,
            wait_when_full: false,
        }
    }

    /// How many lines were lost so far: dropped because the queue was full or the guard was
    /// gone, or lost in a write of the inner writer that failed or panicked.
    pub fn dropped_lines(&self) -> u64 {
        self.queue.dropped.load(Ordering::Relaxed)
    }
}

impl Builder {
    /// The most lines waiting at once (at least 1).
    pub fn capacity(mut self, lines: usize) -> Builder {
        self.capacity = lines.max(1);
        self
    }

    /// A line that finds the queue full waits for room instead of being dropped: no line is
    /// lost, at the price of threads waiting for the output when it falls behind.
    pub fn wait_when_full(mut self) -> Builder {
        self.wait_when_full = true;
        self
    }

    /// Starts the thread that writes to `writer`.
    ///
    /// # Panics
    ///
    /// When the thread cannot be started.
    pub fn spawn(self, writer: impl Write + Send + 'static) -> (NonBlocking, FlushGuard) {
        let queue = Arc::new(Queue {
            state: Mutex::new(State::default()),
            lines_ready: Condvar::new(),
            room: Condvar::new(),
            dropped: AtomicU64::new(0),
            capacity: self.capacity,
            wait_when_full: self.wait_when_full,
        });
        let for_thread = Arc::clone(&queue);
        let thread = thread::Builder::new()
            .name("quillow-writer".to_string())
            .spawn(move || write_until_closed(&for_thread, writer))
            .expect("quillow::writer: cannot start the writer thread");
        let guard = FlushGuard {
            queue: Arc::clone(&queue),
            thread: Some(thread),
        };
        (NonBlocking { queue }, guard)
    }
}

impl FlushGuard {
    /// The same count as [`NonBlocking::dropped_lines`].
    pub fn dropped_lines(&self) -> u64 {
        self.queue.dropped.load(Ordering::Relaxed)
    }
}

impl Drop for FlushGuard {
    fn drop(&mut self) {
        self.queue.close();
        if let Some(thread) = self.thread.take() {
            // The thread catches the writer's panics; a panic in the writer's own drop is
            // reported by the panic hook and goes no further.
            let _ = thread.join();
        }
    }
}

impl WriteLine for NonBlocking {
    fn write_line(&self, line: &str) {
        self.queue.push(line.as_bytes());
    }
}

impl IntoWriter for NonBlocking {
    fn into_writer(self) -> Writer {
        Writer(Box::new(self))
    }
}

// The text of the queued lines, one after the other: a line costs a copy and no allocation, and
// the writer thread takes them all at once.
#[derive(Default)]
struct State {
    bytes: Vec<u8>,
    lines: usize,
    closed: bool,
    writer: WriterState,
    // Pushers sleeping until there is room, so that taking lines wakes them only when needed.
    pushers_waiting: usize,
}

// Waking a sleeping thread costs the waker a system call, more than a line costs otherwise. So
// after each batch the writer first waits a little on its own (`Polling`), while lines gather
// and nobody wakes it unless the queue is half full, and only then sleeps until woken
// (`Asleep`): a steady flow of lines costs no wake-ups, and a line waits at most `POLL`.
#[derive(Clone, Copy, Default, PartialEq, Eq)]
enum WriterState {
    #[default]
    Busy,
    Polling,
    Asleep,
}

const POLL: Duration = Duration::from_millis(1);

struct Queue {
    state: Mutex<State>,
    lines_ready: Condvar,
    room: Condvar,
    dropped: AtomicU64,
    capacity: usize,
    wait_when_full: bool,
}

impl Queue {
    fn lock(&self) -> MutexGuard<'_, State> {
        // No code that can panic runs under the lock, so a poisoned state is still whole.
        self.state
            .lock()
            .unwrap_or_else(|poisoned| poisoned.into_inner())
    }

    fn drop_lines(&self, count: usize) {
        self.dropped.fetch_add(count as u64, Ordering::Relaxed);
    }

    fn push(&self, line: &[u8]) {
        let mut state = self.lock();
        loop {
            if state.closed {
                return self.drop_lines(1);
            }
            if state.lines < self.capacity {
                break;
            }
            if !self.wait_when_full {
                return self.drop_lines(1);
            }
            state.pushers_waiting += 1;
            state = self
                .room
                .wait(state)
                .unwrap_or_else(|poisoned| poisoned.into_inner());
            state.pushers_waiting -= 1;
        }
        state.bytes.extend_from_slice(line);
        state.lines += 1;
        let wake = match state.writer {
            WriterState::Busy => false,
            WriterState::Polling => state.lines >= (self.capacity + 1) / 2,
            WriterState::Asleep => true,
        };
        if wake {
            state.writer = WriterState::Busy;
        }
        drop(state);
        if wake {
            self.lines_ready.notify_one();
        }
    }

    // Swaps the queued text into `batch` (empty) and returns how many lines it holds; None once
    // the queue is closed and empty.
    fn take(&self, batch: &mut Vec<u8>) -> Option<usize> {
        let mut state = self.lock();
        let mut polled = false;
        while state.lines == 0 {
            if state.closed {
                return None;
            }
            if polled {
                state.writer = WriterState::Asleep;
                state = self
                    .lines_ready
                    .wait(state)
                    .unwrap_or_else(|poisoned| poisoned.into_inner());
            } else {
                state.writer = WriterState::Polling;
                state = match self.lines_ready.wait_timeout(state, POLL) {
                    Ok((state, _)) => state,
                    Err(poisoned) => poisoned.into_inner().0,
                };
                polled = true;
            }
        }
        state.writer = WriterState::Busy;
        std::mem::swap(&mut state.bytes, batch);
        let lines = std::mem::replace(&mut state.lines, 0);
        let wake = state.pushers_waiting > 0;
        drop(state);
        if wake {
            self.room.notify_all();
        }
        Some(lines)
    }

    fn close(&self) {
        self.lock().closed = true;
        self.lines_ready.notify_one();
        self.room.notify_all();
    }
}

// A batch this large was a burst; its buffer is not kept for the next one.
const KEPT_BATCH_BYTES: usize = 1 << 20;

fn write_until_closed(queue: &Queue, mut writer: impl Write) {
    let mut batch = Vec::new();
    while let Some(lines) = queue.take(&mut batch) {
        let written = panic::catch_unwind(AssertUnwindSafe(|| {
            writer.write_all(&batch).and_then(|()| writer.flush())
        }));
        if !matches!(written, Ok(Ok(()))) {
            queue.drop_lines(lines);
        }
        if batch.capacity() > KEPT_BATCH_BYTES {
            batch = Vec::new();
        } else {
            batch.clear();
        }
    }
}
