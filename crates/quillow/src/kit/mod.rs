//! What outputs are built from: span storage and ids, per-thread stacks, the composition of
//! outputs into one subscriber, filters and directives, lifecycle lines, time, the printer that
//! a line-writing output hands its lines to, and the writers the lines go to. Imports only
//! `core`.

pub mod compose;
pub(crate) mod fanout;
pub(crate) mod filter;
pub(crate) mod filter_directive;
pub(crate) mod lifecycle;
pub(crate) mod printer;
pub(crate) mod stack;
pub(crate) mod store;
pub(crate) mod time;
pub mod writer;
