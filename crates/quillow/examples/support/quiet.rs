//! A subscriber for the benchmark examples that wants a level and the less verbose ones and does
//! nothing with what it gets, so that what is measured is the runtime's own work.

use quillow::span::{Attributes, Id, Record};
use quillow::{Event, Level, LevelFilter, Metadata, Subscriber};

/// Wants its level and the less verbose ones.
pub struct Quiet(pub Level);

impl Subscriber for Quiet {
    fn enabled(&self, metadata: &Metadata) -> bool {
        *metadata.level() <= self.0
    }
    fn max_level_hint(&self) -> Option<LevelFilter> {
        Some(LevelFilter::from_level(self.0))
    }
    fn new_span(&self, _: &Attributes<'_>) -> Id {
        Id::from_u64(1)
    }
    fn record(&self, _: &Id, _: &Record<'_>) {}
    fn record_follows_from(&self, _: &Id, _: &Id) {}
    fn event(&self, _: &Event<'_>) {}
    fn enter(&self, _: &Id) {}
    fn exit(&self, _: &Id) {}
}
