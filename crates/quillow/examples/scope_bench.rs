//! How `with_default` scopes scale with threads while many callsites are registered: each
//! thread opens scopes of a fresh subscriber that wants INFO and emits one event in each.
//!
//! `cargo run --release -p quillow --example scope_bench [scopes per thread] [--threads 1,8]`

#[path = "support/scaling.rs"]
mod scaling;

#[path = "support/quiet.rs"]
mod quiet;

use quiet::Quiet;
use quillow::field::FieldSet;
use quillow::{Callsite, Kind, Level, Metadata};

const CALLSITES: usize = 5_000;

// Registers `count` callsites of alternating levels, as a program with that many spans and
// events has once each of them ran.
fn register_callsites(count: usize) {
    for index in 0..count {
        let level = if index % 2 == 0 {
            Level::INFO
        } else {
            Level::DEBUG
        };
        let metadata: &'static Metadata = Box::leak(Box::new(Metadata::new(
            "callsite",
            "scope_bench",
            level,
            None,
            None,
            None,
            FieldSet::new(&[]),
            Kind::Event,
        )));
        let callsite: &'static Callsite = Box::leak(Box::new(Callsite::new(metadata)));
        callsite.is_enabled();
    }
}

fn main() {
    let scopes: u64 = std::env::args()
        .nth(1)
        .and_then(|arg| arg.parse().ok())
        .unwrap_or(2_000);
    register_callsites(CALLSITES);
    let result = scaling::measure(
        &format!("with_default scopes, {} callsites registered", CALLSITES),
        &scaling::thread_counts(),
        scopes,
        5,
        &|_, scopes| {
            for _ in 0..scopes {
                quillow::with_default(Quiet(Level::INFO), || {
                    quillow::event!(Level::INFO, "inside")
                });
            }
        },
    );
    result.print();
}
