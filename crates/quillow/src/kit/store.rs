//! The spans that a printing subscriber keeps while they are open: their metadata, their fields
//! as the subscriber formats them, their parent, their handle count and how long they were busy.

use crate::core::metadata::Metadata;
use crate::core::span::{Attributes, Id, Parent};
use crate::kit::stack::ThreadStacks;
use std::collections::HashMap;
use std::sync::atomic::{AtomicU64, Ordering};
use std::sync::{Mutex, MutexGuard};
use std::time::{Duration, Instant};

/// One open span; `T` is the subscriber's text of its fields.
pub(crate) struct Entry<T> {
    pub(crate) metadata: &'static Metadata,
    pub(crate) fields: T,
    parent: Option<Id>,
    handles: usize,
    created: Instant,
    busy: Duration,
    // Entries not yet exited, on any thread; the span is busy while there are some.
    entered: usize,
    entered_at: Option<Instant>,
}

/// How a closed span spent its life: entered (busy) or not (idle).
#[derive(Clone, Copy, Debug)]
pub(crate) struct Timing {
    pub(crate) busy: Duration,
    pub(crate) idle: Duration,
}

pub(crate) struct SpanStore<T> {
    spans: Mutex<HashMap<u64, Entry<T>>>,
    stacks: ThreadStacks,
    next_id: AtomicU64,
}

impl<T> SpanStore<T> {
    pub(crate) fn new() -> SpanStore<T> {
        SpanStore {
            spans: Mutex::new(HashMap::new()),
            stacks: ThreadStacks::default(),
            next_id: AtomicU64::new(1),
        }
    }

    fn lock(&self) -> MutexGuard<'_, HashMap<u64, Entry<T>>> {
        // Entries are replaced whole, so a panic while the lock was held leaves none half-made.
        self.spans
            .lock()
            .unwrap_or_else(|poisoned| poisoned.into_inner())
    }

    pub(crate) fn insert(&self, attributes: &Attributes<'_>, fields: T) -> Id {
        let parent = match attributes.parent() {
            Parent::Current => self.stacks.current(),
            Parent::Root => None,
            Parent::Explicit(id) => Some(id.clone()),
        };
        let id = self.next_id.fetch_add(1, Ordering::Relaxed);
        let entry = Entry {
            metadata: attributes.metadata(),
            fields,
            parent,
            handles: 1,
            created: Instant::now(),
            busy: Duration::ZERO,
            entered: 0,
            entered_at: None,
        };
        self.lock().insert(id, entry);
        Id::from_u64(id)
    }

    /// Changes the fields of an open span.
    pub(crate) fn update(&self, id: &Id, change: impl FnOnce(&mut T)) {
        if let Some(entry) = self.lock().get_mut(&id.into_u64()) {
            change(&mut entry.fields);
        }
    }

    pub(crate) fn enter(&self, id: &Id) {
        self.stacks.push(id);
        if let Some(entry) = self.lock().get_mut(&id.into_u64()) {
            if entry.entered == 0 {
                entry.entered_at = Some(Instant::now());
            }
            entry.entered += 1;
        }
    }

    pub(crate) fn exit(&self, id: &Id) {
        if !self.stacks.pop(id) {
            return;
        }
        if let Some(entry) = self.lock().get_mut(&id.into_u64()) {
            entry.entered = entry.entered.saturating_sub(1);
            if entry.entered == 0 {
                if let Some(since) = entry.entered_at.take() {
                    entry.busy += since.elapsed();
                }
            }
        }
    }

    pub(crate) fn clone_span(&self, id: &Id) -> Id {
        if let Some(entry) = self.lock().get_mut(&id.into_u64()) {
            entry.handles += 1;
        }
        id.clone()
    }

    /// Drops one handle of the span. When that was the last, the span is closed: `closed` gets
    /// the chain of spans from the root down to it and its timing, and its answer is returned.
    pub(crate) fn close<R>(
        &self,
        id: &Id,
        closed: impl FnOnce(&[&Entry<T>], Timing) -> R,
    ) -> Option<R> {
        let mut spans = self.lock();
        let key = id.into_u64();
        let entry = spans.get_mut(&key)?;
        entry.handles -= 1;
        if entry.handles > 0 {
            return None;
        }
        let entry = spans.remove(&key)?;
        let mut busy = entry.busy;
        if let Some(since) = entry.entered_at {
            busy += since.elapsed();
        }
        let timing = Timing {
            busy,
            idle: entry.created.elapsed().saturating_sub(busy),
        };
        let mut chain = ancestors(&spans, entry.parent.as_ref());
        chain.push(&entry);
        Some(closed(&chain, timing))
    }

    /// Hands `f` the spans a new record sits in, outermost first: those entered on this thread,
    /// or the chain of an explicit parent.
    pub(crate) fn chain<R>(&self, parent: &Parent, f: impl FnOnce(&[&Entry<T>]) -> R) -> R {
        let entered = match parent {
            Parent::Current => self.stacks.snapshot(),
            _ => Vec::new(),
        };
        let spans = self.lock();
        let chain: Vec<&Entry<T>> = match parent {
            Parent::Root => Vec::new(),
            Parent::Current => entered
                .iter()
                .filter_map(|id| spans.get(&id.into_u64()))
                .collect(),
            Parent::Explicit(id) => ancestors(&spans, Some(id)),
        };
        f(&chain)
    }

    pub(crate) fn current(&self) -> Option<(Id, &'static Metadata)> {
        let id = self.stacks.current()?;
        let metadata = self.lock().get(&id.into_u64())?.metadata;
        Some((id, metadata))
    }
}

// The span `first` and its ancestors, outermost first.
fn ancestors<'a, T>(spans: &'a HashMap<u64, Entry<T>>, first: Option<&Id>) -> Vec<&'a Entry<T>> {
    let mut chain = Vec::new();
    let mut next = first.and_then(|id| spans.get(&id.into_u64()));
    while let Some(entry) = next {
        chain.push(entry);
        // A bounded walk: ids are never reused, so a cycle is impossible, but a chain longer
        // than the span table would be a bug and must not hang.
        if chain.len() > spans.len() {
            break;
        }
        next = entry
            .parent
            .as_ref()
            .and_then(|parent| spans.get(&parent.into_u64()));
    }
    chain.reverse();
    chain
}
