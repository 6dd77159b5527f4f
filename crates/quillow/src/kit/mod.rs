//! What outputs are built from: span storage and ids, per-thread stacks, filters and
//! directives, lifecycle lines, time, and the printer that a line-writing subscriber hands
//! its spans to, and the writers the lines go to. Imports only `core`.

pub(crate) mod filter;
pub(crate) mod filter_directive;
pub(crate) mod lifecycle;
pub(crate) mod printer;
pub(crate) mod stack;
pub(crate) mod store;
pub(crate) mod time;
pub mod writer;
