//! Structured, span-based instrumentation.
//!
//! A *span* is a named period of work with fields; an *event* is a moment with fields,
//! recorded inside whatever spans are entered. A [`Subscriber`] receives both and decides
//! what to keep. Without one, instrumentation costs one relaxed atomic load and a branch per
//! callsite, and nothing of a span's fields is evaluated.
//!
//! ```
//! use quillow::{event, span, testing::Recorder, Level};
//!
//! fn checkout(cart: &[u32]) -> u32 {
//!     let span = span!(Level::INFO, "checkout", items = cart.len());
//!     let _entered = span.enter();
//!     let total = cart.iter().sum();
//!     event!(Level::INFO, total, "priced the cart");
//!     total
//! }
//!
//! let recorder = Recorder::new();
//! let total = quillow::with_default(recorder.clone(), || checkout(&[3, 4]));
//! assert_eq!(total, 7);
//! recorder.span("checkout").assert_field("items", 2);
//! recorder.event(0).assert_stack(&["checkout"]).assert_field("total", 7);
//! ```
//!
//! The [`#[instrument]`](instrument) attribute writes such code for a whole function:
//!
//! ```
//! use quillow::{instrument, testing::Recorder};
//!
//! #[instrument(skip(password), err)]
//! fn login(user: &str, password: &str) -> Result<(), String> {
//!     if password.is_empty() { Err(format!("no password for {}", user)) } else { Ok(()) }
//! }
//!
//! let recorder = Recorder::new();
//! quillow::with_default(recorder.clone(), || login("ada", ""))
//!     .unwrap_err();
//! recorder.span("login").assert_field("user", "ada").assert_no_field("password");
//! recorder.event(0).assert_field("error", "no password for ada");
//! ```
//!
//! # Subscribers
//!
//! - [`console`] prints a line per event, and optionally per span closed with the time it
//!   was busy and idle, filtered by `QUILLOW_LOG` (or `RUST_LOG`):
//!   `quillow::console::init()` at the start of `main`.
//! - [`json`] writes the same as one JSON object per line, for machines.
//! - [`testing::Recorder`] keeps everything for a test to assert on.
//! - [`compose::Composed`] runs several of them at once, each with its own filter: the
//!   console to standard error, JSON lines to a file and a recorder, over one store of spans.
//! - Your own: implement [`Subscriber`], or [`compose::Output`] to attach it to a composed
//!   subscriber.
//!
//! The console's and JSON lines go to a [`writer`]: standard error or output, a file, a
//! non-blocking queue in front of a thread of its own, or the test harness's capture.
//!
//! A subscriber is installed for the whole process with [`set_global_default`], or for the
//! current thread while a closure runs with [`with_default`]. A panic in a subscriber reaches
//! the code that was calling it, as an ordinary panic.
//!
//! # The `log` facade
//!
//! With the Cargo feature `log`, events go to the `log` facade while no subscriber is
//! installed, and the records of libraries that log through `log` can be collected as events
//! (see `log_bridge`). The feature is off by default; without it the crate has no dependency
//! but its attribute macro.
//!
//! # Compile-time level limits
//!
//! The Cargo features `max_level_off`, `max_level_error`, `max_level_warn`,
//! `max_level_info`, `max_level_debug` and `max_level_trace` fix the most verbose level
//! that is compiled in; `release_max_level_*` do the same for builds without debug
//! assertions, and win there. Spans and events above the limit compile to nothing.
//!
//! # Supported compilers
//!
//! Rust 1.63 and later.

#![warn(missing_docs)]

#[doc(inline)]
#[doc = include_str!("instrument.md")]
pub use quillow_macros::instrument;

// The README's examples run as doctests.
#[cfg(doctest)]
#[doc = include_str!("../README.md")]
struct ReadmeExamples;

// The tiers: `core` is the API, `kit` what outputs are built from, and each output
// (`console`, `json`, `testing`, `log_bridge`) imports only those two; `tools/check_tiers.py`
// checks it. `self::core` because a bare `core` here also names the standard crate.
pub use self::kit::compose;
pub mod console;
mod core;
pub mod json;
mod kit;
#[cfg(feature = "log")]
pub mod log_bridge;
pub mod testing;

#[doc(hidden)]
pub use self::core::private as __private;
pub use self::core::{dispatch, field, span, subscriber};
pub use self::kit::writer;

pub use self::core::callsite::{Callsite, Interest};
pub use self::core::dispatch::{set_global_default, with_default, Dispatch, SetGlobalDefaultError};
pub use self::core::event::Event;
pub use self::core::instrument::{Instrument, Instrumented};
pub use self::core::level::{Level, LevelFilter, ParseLevelError, STATIC_MAX_LEVEL};
pub use self::core::metadata::{Kind, Metadata};
pub use self::core::span::Span;
pub use self::core::subscriber::Subscriber;
