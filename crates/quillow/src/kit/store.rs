//! The open spans of a subscriber: their metadata, parent, handle count, busy time, which of
//! the subscriber's outputs want them and each output's data about them.
//!
//! The store is a slab split into shards, each behind its own lock; a thread creates its spans
//! in the shard assigned to it, so threads that work on their own spans do not contend. An id
//! names the shard, the slot and the slot's generation, which changes each time the slot is
//! freed: an id of a closed span does not find the span that took its slot (unless that one
//! slot was reused 2^32 times in between).

use crate::core::metadata::Metadata;
use crate::core::span::{Id, Parent};
use crate::kit::stack::{self, StackKey};
use std::any::Any;
use std::cell::Cell;
use std::sync::atomic::{AtomicUsize, Ordering};
use std::sync::{Mutex, MutexGuard};
use std::time::{Duration, Instant};

// An id is `generation << 32 | slot << SHARD_BITS | shard`; generations start at 1, so no id
// is zero.
const SHARD_BITS: u32 = 5;
const SHARDS: usize = 1 << SHARD_BITS;
const SLOT_LIMIT: usize = 1 << (32 - SHARD_BITS);

/// How a span spent its life so far: entered (busy) or not (idle).
#[derive(Clone, Copy, Debug, PartialEq, Eq)]
pub struct Timing {
    /// The time some thread had the span entered.
    pub busy: Duration,
    /// The time the span existed without being entered.
    pub idle: Duration,
}

struct Entry {
    metadata: &'static Metadata,
    parent: Option<Id>,
    // Bit `i`: output `i` wants the span.
    mask: u64,
    handles: usize,
    closing: bool,
    // When the span was made, if the store times spans.
    created: Option<Instant>,
    busy: Duration,
    // Entries not yet exited, on any thread; the span is busy while there are some.
    entered: usize,
    entered_at: Option<Instant>,
    data: Slots,
}

impl Entry {
    fn timing(&self) -> Option<Timing> {
        let mut busy = self.busy;
        if let Some(since) = self.entered_at {
            busy += since.elapsed();
        }
        Some(Timing {
            busy,
            idle: self.created?.elapsed().saturating_sub(busy),
        })
    }
}

/// One output's data about a span. Text, what the console keeps, is held without a box of
/// its own: one allocation less per span.
#[derive(Default)]
pub(crate) enum Data {
    #[default]
    None,
    Text(String),
    Boxed(Box<dyn Any + Send>),
}

impl Data {
    pub(crate) fn new<T: Any + Send>(data: T) -> Data {
        let mut data = Some(data);
        if let Some(text) = (&mut data as &mut dyn Any).downcast_mut::<Option<String>>() {
            return Data::Text(text.take().unwrap_or_default());
        }
        match data {
            Some(data) => Data::Boxed(Box::new(data)),
            None => Data::None,
        }
    }

    fn get(&self) -> Option<&dyn Any> {
        match self {
            Data::None => None,
            Data::Text(text) => Some(text),
            Data::Boxed(data) => Some(&**data),
        }
    }

    fn get_mut(&mut self) -> Option<&mut dyn Any> {
        match self {
            Data::None => None,
            Data::Text(text) => Some(text),
            Data::Boxed(data) => Some(&mut **data),
        }
    }
}

/// Each output's data, by output index; the first output's without a vector of its own.
#[derive(Default)]
pub(crate) struct Slots {
    first: Data,
    rest: Vec<Data>,
}

impl Slots {
    fn get(&self, output: usize) -> Option<&dyn Any> {
        match output {
            0 => self.first.get(),
            _ => self.rest.get(output - 1)?.get(),
        }
    }

    fn get_mut(&mut self, output: usize) -> Option<&mut dyn Any> {
        match output {
            0 => self.first.get_mut(),
            _ => self.rest.get_mut(output - 1)?.get_mut(),
        }
    }

    pub(crate) fn replace(&mut self, output: usize, data: Data) -> Data {
        if output == 0 {
            return std::mem::replace(&mut self.first, data);
        }
        if self.rest.len() < output {
            self.rest.resize_with(output, Data::default);
        }
        std::mem::replace(&mut self.rest[output - 1], data)
    }
}

// Slots fill whole cache lines (two, for adjacent-line prefetch), and the free list is kept in
// them: a slab is a long-lived allocation, often made by a thread that has since ended, whose
// heap neighbours a later thread takes for its own busy data (its stack of entered spans, its
// spans' text). A slot sharing a line with those would bounce between the two threads' caches.
#[repr(align(128))]
struct Slot {
    generation: u32,
    // The next free slot, while this one is free (NO_SLOT: none).
    next_free: u32,
    entry: Option<Entry>,
}

const NO_SLOT: u32 = u32::MAX;

/// What dropping a handle did.
#[derive(Clone, Copy, Debug, PartialEq, Eq)]
pub(crate) enum Dropped {
    /// The span is still in the store: `closed` when that was its last handle, and the outputs
    /// of `mask` are to hear of it before it is removed.
    Kept { mask: u64, closed: bool },
    /// That was the last handle and nobody listens: the span is gone.
    Freed,
}

struct Slab {
    slots: Vec<Slot>,
    free: u32,
}

impl Slab {
    // Takes the entry out of slot `index` under a new generation and puts the slot at the head
    // of the free list.
    fn release(&mut self, index: usize) -> Option<Entry> {
        let free = self.free;
        let slot = &mut self.slots[index];
        slot.generation = slot.generation.wrapping_add(1).max(1);
        slot.next_free = free;
        self.free = index as u32;
        slot.entry.take()
    }
}

impl Default for Slab {
    fn default() -> Slab {
        Slab {
            slots: Vec::new(),
            free: NO_SLOT,
        }
    }
}

// A cache line (two, for adjacent-line prefetch) per shard, so that neighbours' locks do not
// share one.
#[repr(align(128))]
#[derive(Default)]
struct Shard(Mutex<Slab>);

/// A span as one output sees it, lent while the store holds its shard.
pub struct SpanRef<'a> {
    id: &'a Id,
    entry: &'a Entry,
    output: usize,
}

impl<'a> SpanRef<'a> {
    /// The span's id.
    pub fn id(&self) -> &Id {
        self.id
    }

    /// The span's callsite metadata.
    pub fn metadata(&self) -> &'static Metadata {
        self.entry.metadata
    }

    /// The data the output stored about the span, if it is a `T`.
    pub fn data<T: Any>(&self) -> Option<&'a T> {
        self.entry.data.get(self.output)?.downcast_ref::<T>()
    }
}

pub(crate) struct SpanStore {
    shards: Box<[Shard]>,
    stacks: StackKey,
    // Whether spans keep their busy and idle time: reading the clock costs a fair share of a
    // span when no output prints the time.
    timed: bool,
}

thread_local! {
    // The shard this thread creates its spans in (usize::MAX: not chosen yet).
    static HOME_SHARD: Cell<usize> = const { Cell::new(usize::MAX) };
}

fn home_shard() -> usize {
    static NEXT: AtomicUsize = AtomicUsize::new(0);
    HOME_SHARD
        .try_with(|home| {
            let mut shard = home.get();
            if shard == usize::MAX {
                shard = NEXT.fetch_add(1, Ordering::Relaxed) % SHARDS;
                home.set(shard);
            }
            shard
        })
        .unwrap_or(0)
}

fn unpack(id: &Id) -> (usize, usize, u32) {
    let raw = id.into_u64();
    let low = raw as u32 as usize;
    (low % SHARDS, low >> SHARD_BITS, (raw >> 32) as u32)
}

impl SpanStore {
    pub(crate) fn new(timed: bool) -> SpanStore {
        SpanStore {
            shards: (0..SHARDS).map(|_| Shard::default()).collect(),
            stacks: StackKey::new(),
            timed,
        }
    }

    fn lock(&self, shard: usize) -> MutexGuard<'_, Slab> {
        // Entries are changed in steps that leave them whole, so a panic while a shard was
        // held (an output's callback) leaves nothing half-made.
        self.shards[shard]
            .0
            .lock()
            .unwrap_or_else(|poisoned| poisoned.into_inner())
    }

    // Runs `f` on the open span `id` under its shard's lock; `f` must not use the store.
    fn with_entry<R>(&self, id: &Id, f: impl FnOnce(&mut Entry) -> R) -> Option<R> {
        let (shard, slot, generation) = unpack(id);
        let mut slab = self.lock(shard);
        let slot = slab.slots.get_mut(slot)?;
        if slot.generation != generation {
            return None;
        }
        slot.entry.as_mut().map(f)
    }

    /// A new span with one handle, wanted by the outputs of `mask`, which keep `data` about it;
    /// a `Current` parent is the innermost span entered on this thread.
    pub(crate) fn insert(
        &self,
        metadata: &'static Metadata,
        parent: &Parent,
        mask: u64,
        data: Slots,
    ) -> Id {
        let parent = match parent {
            Parent::Current => stack::current(self.stacks),
            Parent::Root => None,
            Parent::Explicit(id) => Some(id.clone()),
        };
        let entry = Entry {
            metadata,
            parent,
            mask,
            handles: 1,
            closing: false,
            created: if self.timed {
                Some(Instant::now())
            } else {
                None
            },
            busy: Duration::ZERO,
            entered: 0,
            entered_at: None,
            data,
        };
        let shard = home_shard();
        let mut slab = self.lock(shard);
        let index = match slab.free {
            NO_SLOT => {
                let index = slab.slots.len();
                assert!(index < SLOT_LIMIT, "quillow: too many open spans");
                slab.slots.push(Slot {
                    generation: 1,
                    next_free: NO_SLOT,
                    entry: None,
                });
                index
            }
            index => {
                let index = index as usize;
                slab.free = slab.slots[index].next_free;
                index
            }
        };
        let slot = &mut slab.slots[index];
        slot.entry = Some(entry);
        let low = (index << SHARD_BITS | shard) as u64;
        Id::from_u64(u64::from(slot.generation) << 32 | low)
    }

    /// Which outputs want the open span `id` (`None`: no such span).
    pub(crate) fn mask(&self, id: &Id) -> Option<u64> {
        self.with_entry(id, |entry| entry.mask)
    }

    /// Stores output `output`'s data about the span.
    pub(crate) fn set_data(&self, id: &Id, output: usize, data: Data) {
        let old = self.with_entry(id, |entry| entry.data.replace(output, data));
        // Dropped outside the lock.
        drop(old);
    }

    /// Runs `f` on output `output`'s data about the span, when it is a `T`.
    pub(crate) fn with_data<T: Any, R>(
        &self,
        id: &Id,
        output: usize,
        f: impl FnOnce(&mut T) -> R,
    ) -> Option<R> {
        self.with_entry(id, |entry| {
            entry.data.get_mut(output)?.downcast_mut::<T>().map(f)
        })
        .flatten()
    }

    /// Enters the span on this thread; returns who wants it. When the store does not time
    /// spans and the caller knows who wants every span (`known`), the span is not looked up.
    pub(crate) fn enter(&self, id: &Id, known: Option<u64>) -> Option<u64> {
        stack::push(self.stacks, id);
        if known.is_some() && !self.timed {
            return known;
        }
        self.with_entry(id, |entry| {
            if entry.entered == 0 && self.timed {
                entry.entered_at = Some(Instant::now());
            }
            entry.entered += 1;
            entry.mask
        })
    }

    /// Leaves the span on this thread; returns who wants it, unless it was not entered here.
    /// `known` as for [`enter`](SpanStore::enter).
    pub(crate) fn exit(&self, id: &Id, known: Option<u64>) -> Option<u64> {
        if !stack::pop(self.stacks, id) {
            return None;
        }
        if known.is_some() && !self.timed {
            return known;
        }
        self.with_entry(id, |entry| {
            entry.entered = entry.entered.saturating_sub(1);
            if entry.entered == 0 {
                if let Some(since) = entry.entered_at.take() {
                    entry.busy += since.elapsed();
                }
            }
            entry.mask
        })
    }

    /// Counts a new handle of the span; returns who wants it.
    pub(crate) fn clone_span(&self, id: &Id) -> Option<u64> {
        self.with_entry(id, |entry| {
            entry.handles += 1;
            entry.mask
        })
    }

    /// Drops one handle of the span. A closed span stays readable until
    /// [`remove`](SpanStore::remove), for the outputs' close callbacks, unless `hear(mask)` says
    /// that none of the outputs of its mask listen: then its slot is freed at once.
    pub(crate) fn drop_handle(&self, id: &Id, hear: impl FnOnce(u64) -> bool) -> Option<Dropped> {
        let (shard, slot, generation) = unpack(id);
        let mut slab = self.lock(shard);
        let found = slab.slots.get_mut(slot)?;
        if found.generation != generation {
            return None;
        }
        let entry = found.entry.as_mut()?;
        if entry.closing {
            return None;
        }
        entry.handles = entry.handles.saturating_sub(1);
        entry.closing = entry.handles == 0;
        let (mask, closed) = (entry.mask, entry.closing);
        if !closed || hear(mask) {
            return Some(Dropped::Kept { mask, closed });
        }
        let entry = slab.release(slot);
        drop(slab);
        // The outputs' data is dropped outside the lock.
        drop(entry);
        Some(Dropped::Freed)
    }

    /// Frees a closed span's slot, for a new span with a new generation.
    pub(crate) fn remove(&self, id: &Id) {
        let (shard, slot, generation) = unpack(id);
        let mut slab = self.lock(shard);
        let open = matches!(slab.slots.get(slot),
            Some(found) if found.generation == generation && found.entry.is_some());
        let entry = if open { slab.release(slot) } else { None };
        drop(slab);
        // The outputs' data is dropped outside the lock.
        drop(entry);
    }

    pub(crate) fn metadata(&self, id: &Id) -> Option<&'static Metadata> {
        self.with_entry(id, |entry| entry.metadata)
    }

    pub(crate) fn timing(&self, id: &Id) -> Option<Timing> {
        self.with_entry(id, |entry| entry.timing()).flatten()
    }

    /// The innermost span entered on this thread, with its metadata.
    pub(crate) fn current(&self) -> Option<(Id, &'static Metadata)> {
        let id = stack::current(self.stacks)?;
        let metadata = self.with_entry(&id, |entry| entry.metadata)?;
        Some((id, metadata))
    }

    // Hands `visit` the open span `start` and its open ancestors, innermost first, with the
    // mask of each, one visit to the store per span, until `visit` returns false.
    fn walk_up(&self, start: Option<Id>, mut visit: impl FnMut(&Id, u64) -> bool) {
        let mut next = start;
        // Parents are older than their children and ids are never confused, so the walk ends;
        // the bound only guards against a bug turning it into a hang.
        for _ in 0..1 << 20 {
            let id = match next {
                Some(id) => id,
                None => return,
            };
            let found = self.with_entry(&id, |entry| (entry.mask, entry.parent.clone()));
            let (mask, parent) = match found {
                Some(found) => found,
                None => return,
            };
            if !visit(&id, mask) {
                return;
            }
            next = parent;
        }
    }

    /// The first span of `start` and its ancestors that output `output` wants.
    pub(crate) fn nearest(&self, start: Option<Id>, output: usize) -> Option<Id> {
        let bit = 1u64 << output;
        let mut nearest = None;
        self.walk_up(start, |id, mask| {
            if mask & bit == 0 {
                return true;
            }
            nearest = Some(id.clone());
            false
        });
        nearest
    }

    /// The parent the span was created under, open or not.
    pub(crate) fn parent(&self, id: &Id) -> Option<Id> {
        self.with_entry(id, |entry| entry.parent.clone()).flatten()
    }

    /// Hands `f` the spans a record with `parent` sits in that output `output` wants,
    /// outermost first: those entered on this thread, or an explicit parent and its
    /// ancestors. `f` must not use the store.
    pub(crate) fn scope(&self, parent: &Parent, output: usize, mut f: impl FnMut(SpanRef<'_>)) {
        let bit = 1u64 << output;
        let visit = |id: &Id| {
            self.with_entry(id, |entry| {
                if entry.mask & bit != 0 {
                    f(SpanRef { id, entry, output });
                }
            });
        };
        match parent {
            Parent::Root => {}
            Parent::Current => stack::visit(self.stacks, |entered| entered.iter().for_each(visit)),
            Parent::Explicit(id) => {
                let mut chain = Vec::new();
                self.walk_up(Some(id.clone()), |id, mask| {
                    if mask & bit != 0 {
                        chain.push(id.clone());
                    }
                    true
                });
                chain.iter().rev().for_each(visit);
            }
        }
    }
}

#[cfg(test)]
mod tests {
    use super::*;

    use crate::core::field::FieldSet;
    use crate::core::level::Level;
    use crate::core::metadata::Kind;

    fn metadata() -> &'static Metadata {
        static METADATA: Metadata = Metadata::new(
            "s",
            "store",
            Level::INFO,
            None,
            None,
            None,
            FieldSet::new(&[]),
            Kind::Span,
        );
        &METADATA
    }

    #[test]
    fn ids_of_closed_spans_never_find_the_span_in_their_slot() {
        let store = SpanStore::new(true);
        let first = store.insert(metadata(), &Parent::Root, 1, Slots::default());
        assert_ne!(first.into_u64(), 0);
        assert_eq!(
            store.drop_handle(&first, |_| true),
            Some(Dropped::Kept {
                mask: 1,
                closed: true
            })
        );
        store.remove(&first);
        let second = store.insert(metadata(), &Parent::Root, 1, Slots::default());
        // The slot is reused under a new generation.
        assert_eq!(unpack(&first).1, unpack(&second).1);
        assert_ne!(first, second);
        assert_eq!(store.mask(&first), None);
        assert_eq!(store.drop_handle(&first, |_| true), None);
        store.remove(&first);
        assert_eq!(store.mask(&second), Some(1));
    }

    #[test]
    fn a_span_nobody_hears_close_is_freed_with_its_last_handle() {
        let store = SpanStore::new(false);
        let id = store.insert(metadata(), &Parent::Root, 0b10, Slots::default());
        assert_eq!(store.clone_span(&id), Some(0b10));
        let mut asked = Vec::new();
        let mut drop_handle = || {
            store.drop_handle(&id, |mask| {
                asked.push(mask);
                false
            })
        };
        // Not the last handle: kept, and nobody is asked.
        assert_eq!(
            drop_handle(),
            Some(Dropped::Kept {
                mask: 0b10,
                closed: false
            })
        );
        assert_eq!(drop_handle(), Some(Dropped::Freed));
        assert_eq!(drop_handle(), None);
        assert_eq!(asked, vec![0b10]);
        assert_eq!(store.mask(&id), None);
        let next = store.insert(metadata(), &Parent::Root, 1, Slots::default());
        assert_eq!(unpack(&next).1, unpack(&id).1);
    }

    #[test]
    fn freed_slots_are_taken_again_before_the_slab_grows() {
        let store = SpanStore::new(false);
        let open: Vec<Id> = (0..3)
            .map(|_| store.insert(metadata(), &Parent::Root, 1, Slots::default()))
            .collect();
        for id in &open[..2] {
            assert_eq!(
                store.drop_handle(id, |_| true),
                Some(Dropped::Kept {
                    mask: 1,
                    closed: true
                })
            );
            store.remove(id);
            // A second removal of the same id must not free the slot twice.
            store.remove(id);
        }
        let slots = |ids: &[Id]| {
            let mut slots: Vec<usize> = ids.iter().map(|id| unpack(id).1).collect();
            slots.sort_unstable();
            slots
        };
        let again: Vec<Id> = (0..3)
            .map(|_| store.insert(metadata(), &Parent::Root, 1, Slots::default()))
            .collect();
        assert_eq!(slots(&again[..2]), slots(&open[..2]));
        assert_eq!(slots(&again[2..]), vec![3]);
        assert_eq!(store.mask(&open[2]), Some(1));
    }
}
