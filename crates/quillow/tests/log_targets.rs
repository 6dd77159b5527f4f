//! The `log` collector keeps metadata for a bounded number of targets, however many a program
//! makes up, and every record still carries its own target. In its own process, since a `log`
//! logger is set once per process.

use quillow::field::{Field, Visit};
use quillow::log_bridge::{kept_metadata, OVERFLOW_TARGET, TARGET_BUDGET};
use quillow::span::{Attributes, Id, Record};
use quillow::{Event, Metadata, Subscriber};
use std::fmt;
use std::sync::atomic::{AtomicUsize, Ordering};
use std::sync::Arc;

// Counts the events whose target, their metadata's or past the budget the `log.target` field,
// is the one their message names, and those with a target of their own.
#[derive(Clone, Default)]
struct Targets {
    right: Arc<AtomicUsize>,
    wrong: Arc<AtomicUsize>,
    own_metadata: Arc<AtomicUsize>,
}

#[derive(Default)]
struct Fields {
    message: String,
    target: Option<String>,
}

impl Visit for Fields {
    fn record_str(&mut self, field: &Field, value: &str) {
        if field.name() == "log.target" {
            self.target = Some(value.to_owned());
        }
    }
    fn record_debug(&mut self, field: &Field, value: &dyn fmt::Debug) {
        if field.name() == "message" {
            self.message = format!("{:?}", value);
        }
    }
}

impl Subscriber for Targets {
    fn enabled(&self, _: &Metadata) -> bool {
        true
    }
    fn new_span(&self, _: &Attributes<'_>) -> Id {
        Id::from_u64(1)
    }
    fn record(&self, _: &Id, _: &Record<'_>) {}
    fn record_follows_from(&self, _: &Id, _: &Id) {}
    fn event(&self, event: &Event<'_>) {
        let mut fields = Fields::default();
        event.record(&mut fields);
        let own = event.metadata().target() != OVERFLOW_TARGET;
        let target = match fields.target {
            Some(target) if !own => target,
            None if own => event.metadata().target().to_owned(),
            _ => String::from("a target both in the metadata and the field, or in neither"),
        };
        let counter = if target == format!("t{}", fields.message) {
            &self.right
        } else {
            &self.wrong
        };
        counter.fetch_add(1, Ordering::Relaxed);
        if own {
            self.own_metadata.fetch_add(1, Ordering::Relaxed);
        }
    }
    fn enter(&self, _: &Id) {}
    fn exit(&self, _: &Id) {}
}

#[test]
fn a_million_targets_keep_bounded_metadata_and_every_record_its_target() {
    let targets = Targets::default();
    quillow::set_global_default(targets.clone()).unwrap();
    quillow::log_bridge::collect_log_records().unwrap();
    const RECORDS: usize = 1_000_000;
    for i in 0..RECORDS {
        let target = format!("t{}", i);
        let level = if i % 2 == 0 {
            log::Level::Info
        } else {
            log::Level::Warn
        };
        log::log!(target: &target, level, "{}", i);
    }
    assert_eq!(targets.wrong.load(Ordering::Relaxed), 0);
    assert_eq!(targets.right.load(Ordering::Relaxed), RECORDS);
    // The first targets have metadata of their own; the rest share the overflow's.
    assert_eq!(targets.own_metadata.load(Ordering::Relaxed), TARGET_BUDGET);
    assert_eq!(kept_metadata(), TARGET_BUDGET);
    // A target kept before is still its own.
    log::warn!(target: "t3", "3");
    assert_eq!(
        targets.own_metadata.load(Ordering::Relaxed),
        TARGET_BUDGET + 1
    );
    assert_eq!(targets.right.load(Ordering::Relaxed), RECORDS + 1);
}
