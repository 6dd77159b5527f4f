//! The API that instrumented code and every subscriber share: levels, metadata and fields,
//! callsites and their interest, spans and events, dispatch, the subscriber trait, the
//! macros and what the expansion calls. Nothing here imports the tiers above; the crate root
//! re-exports the public paths.

pub(crate) mod callsite;
pub mod dispatch;
pub(crate) mod event;
pub mod field;
// Field text is here, not in the kit, because the `log` fallback writes an event's fields.
pub(crate) mod field_text;
pub(crate) mod instrument;
pub(crate) mod level;
#[cfg(feature = "log")]
pub(crate) mod log_fallback;
mod macros;
pub(crate) mod metadata;
pub mod private;
mod shortcuts;
pub mod span;
pub mod subscriber;
