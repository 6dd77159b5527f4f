//! Callsites and the cache of subscriber interest that keeps disabled spans cheap.
//!
//! Every `span!` and `event!` owns a static callsite (a `Site`, which is a [`Callsite`] that
//! holds its metadata itself), and its interest is one atomic byte:
//! unknown until the callsite first runs, then whatever the live subscribers answered for it,
//! combined. A callsite that nobody wants therefore costs one relaxed load and a branch.
//! Whenever the set of subscribers changes, every registered callsite is asked again.

use crate::core::dispatch::{self, Dispatch, Panics};
use crate::core::event::Event;
use crate::core::field::{Value, ValueSet};
use crate::core::level::{Level, LevelFilter};
use crate::core::metadata::Metadata;
use crate::core::span::Parent;
use crate::core::span::Span;
use core::sync::atomic::{AtomicU8, Ordering};
use std::cell::Cell;
use std::sync::{Mutex, Weak};

const NEVER: u8 = 0;
const SOMETIMES: u8 = 1;
const ALWAYS: u8 = 2;
const UNKNOWN: u8 = 3;

/// A subscriber's standing answer about one callsite.
///
/// ```
/// use quillow::Interest;
/// assert!(Interest::never().is_never());
/// assert!(Interest::never().and(Interest::always()).is_sometimes());
/// assert!(Interest::always().and(Interest::always()).is_always());
/// ```
#[derive(Clone, Copy, Debug, PartialEq, Eq)]
pub struct Interest(u8);

impl Interest {
    /// The subscriber never wants this callsite; it is skipped without asking.
    pub const fn never() -> Interest {
        Interest(NEVER)
    }

    /// The subscriber decides each time, through `Subscriber::enabled`.
    pub const fn sometimes() -> Interest {
        Interest(SOMETIMES)
    }

    /// The subscriber always wants this callsite; `enabled` is not asked.
    pub const fn always() -> Interest {
        Interest(ALWAYS)
    }

    /// True for [`Interest::never`].
    pub fn is_never(&self) -> bool {
        self.0 == NEVER
    }

    /// True for [`Interest::sometimes`].
    pub fn is_sometimes(&self) -> bool {
        self.0 == SOMETIMES
    }

    /// True for [`Interest::always`].
    pub fn is_always(&self) -> bool {
        self.0 == ALWAYS
    }

    /// The interest of a callsite seen by two subscribers at once: equal answers stand,
    /// different ones mean each call must ask.
    pub fn and(self, other: Interest) -> Interest {
        if self == other {
            self
        } else {
            Interest::sometimes()
        }
    }
}

/// The static state of one callsite: its metadata and its cached interest.
///
/// The macros create these; code outside them rarely needs to.
///
/// ```
/// use quillow::{Callsite, Kind, Level, Metadata, field::FieldSet};
/// static META: Metadata = Metadata::new("s", "t", Level::INFO, None, None, None,
///     FieldSet::new(&[]), Kind::Span);
/// static CALLSITE: Callsite = Callsite::new(&META);
/// // No subscriber is installed, so nobody is interested.
/// assert!(!CALLSITE.is_enabled());
/// ```
pub struct Callsite {
    interest: AtomicU8,
    metadata: &'static Metadata,
}

impl Callsite {
    /// A callsite whose interest is not known yet.
    pub const fn new(metadata: &'static Metadata) -> Callsite {
        Callsite {
            interest: AtomicU8::new(UNKNOWN),
            metadata,
        }
    }

    /// The callsite's metadata.
    pub fn metadata(&self) -> &'static Metadata {
        self.metadata
    }

    /// True when the current subscriber wants this callsite now. The first call registers
    /// the callsite; after that a callsite nobody wants answers after one relaxed load.
    #[inline(always)]
    pub fn is_enabled(&'static self) -> bool {
        is_enabled(&self.interest, self.metadata)
    }
}

/// The static of one `span!` or `event!`: a [`Callsite`] that holds its metadata itself,
/// built by one const fn call from the callsite's packed text. Keeping the metadata out of a
/// static of its own spares the compiler a second constant per callsite.
#[doc(hidden)]
pub struct Site {
    interest: AtomicU8,
    metadata: Metadata,
}

impl Site {
    /// A span callsite; `text` packs its location, module path and field names.
    pub const fn span(
        name: &'static str,
        target: &'static str,
        level: Level,
        text: &'static str,
    ) -> Site {
        Site {
            interest: AtomicU8::new(UNKNOWN),
            metadata: Metadata::packed_span(name, target, level, text),
        }
    }

    /// An event callsite, named by the location that begins `text`.
    pub const fn event(target: &'static str, level: Level, text: &'static str) -> Site {
        Site {
            interest: AtomicU8::new(UNKNOWN),
            metadata: Metadata::packed_event(target, level, text),
        }
    }

    /// True when `level`, the callsite's own, is compiled in and the callsite is wanted: the
    /// test of [`STATIC_MAX_LEVEL`](crate::STATIC_MAX_LEVEL) and [`Callsite::is_enabled`] in
    /// one call.
    #[inline(always)]
    pub fn is_enabled_at(&'static self, level: Level) -> bool {
        level.passes(crate::core::level::STATIC_MAX_LEVEL)
            && is_enabled(&self.interest, &self.metadata)
    }

    /// Creates the span of this callsite, with the current span as parent and `values` aligned
    /// with its field names; `span!` calls this once the callsite is enabled.
    pub fn new_span(&'static self, values: &[&dyn Value]) -> Span {
        self.new_child_span(Parent::Current, values)
    }

    /// As `new_span`, with the given parent.
    pub fn new_child_span(&'static self, parent: Parent, values: &[&dyn Value]) -> Span {
        let values = ValueSet::present(*self.metadata.fields(), values);
        Span::with_parent(parent, &self.metadata, &values)
    }

    /// The disabled span of this callsite, as `span!` makes it when nobody wants it.
    #[inline]
    pub fn disabled_span(&'static self) -> Span {
        Span::new_disabled(&self.metadata)
    }

    /// Sends the event of this callsite, with the contextual parent and `values` aligned with
    /// its field names; `event!` calls this once the callsite is enabled.
    pub fn send_event(&'static self, values: &[&dyn Value]) {
        self.send_child_event(Parent::Current, values)
    }

    /// As `send_event`, with the given parent.
    pub fn send_child_event(&'static self, parent: Parent, values: &[&dyn Value]) {
        let values = ValueSet::present(*self.metadata.fields(), values);
        Event::with_parent(parent, &self.metadata, &values)
    }
}

#[inline(always)]
fn is_enabled(interest: &'static AtomicU8, metadata: &'static Metadata) -> bool {
    match interest.load(Ordering::Relaxed) {
        NEVER => false,
        ALWAYS => true,
        state => is_enabled_slow(Registered { interest, metadata }, state),
    }
}

// What the registry keeps of a callsite, whichever static holds it.
#[derive(Clone, Copy)]
struct Registered {
    interest: &'static AtomicU8,
    metadata: &'static Metadata,
}

#[inline(never)]
fn is_enabled_slow(callsite: Registered, state: u8) -> bool {
    let interest = if state == UNKNOWN {
        register(callsite)
    } else {
        Interest(state)
    };
    match interest.0 {
        NEVER => false,
        ALWAYS => true,
        _ => dispatch::get_default(|current| current.enabled(callsite.metadata)),
    }
}

// Adds the callsite to the registry and computes its interest; under the registry lock so
// that a concurrent rebuild cannot be overwritten with a stale answer.
//
// A subscriber that emits an event from `register_callsite` reaches this again on the
// same thread; that callsite then stays unknown and is asked about on every call until
// it can be registered.
fn register(callsite: Registered) -> Interest {
    // While the thread unwinds no subscriber is asked (see `rebuild`); the callsite is
    // registered on a later call.
    if std::thread::panicking() {
        return Interest::sometimes();
    }
    let mut panics = Panics::default();
    let registered = with_registry(|registry| {
        let state = callsite.interest.load(Ordering::Relaxed);
        if state != UNKNOWN {
            return Interest(state);
        }
        registry.callsites.push(callsite);
        let dispatchers = registry.live_dispatchers();
        let interest = interest_of(callsite.metadata, &dispatchers, &mut panics);
        callsite.interest.store(interest.0, Ordering::Relaxed);
        interest
    });
    dispatch::get_default(|current| panics.raise_for(&[current]));
    registered.unwrap_or_else(Interest::sometimes)
}

// The callsites seen so far and the scoped subscribers that may still be in use.
struct Registry {
    callsites: Vec<Registered>,
    scoped: Vec<Weak<dyn crate::core::subscriber::Subscriber>>,
}

static REGISTRY: Mutex<Registry> = Mutex::new(Registry {
    callsites: Vec::new(),
    scoped: Vec::new(),
});

thread_local! {
    static IN_REGISTRY: Cell<bool> = const { Cell::new(false) };
}

// Runs `f` on the locked registry, or returns None when this thread already holds the lock
// (a subscriber called back into the runtime while being asked about a callsite), which
// would otherwise deadlock.
//
// A panic inside a subscriber's `register_callsite` must not disable every later callsite,
// so a poisoned lock is taken over as is: the registry's lists stay consistent either way.
fn with_registry<R>(f: impl FnOnce(&mut Registry) -> R) -> Option<R> {
    struct Reset;
    impl Drop for Reset {
        fn drop(&mut self) {
            let _ = IN_REGISTRY.try_with(|flag| flag.set(false));
        }
    }
    if IN_REGISTRY
        .try_with(|flag| flag.replace(true))
        .unwrap_or(true)
    {
        return None;
    }
    let _reset = Reset;
    let mut registry = REGISTRY
        .lock()
        .unwrap_or_else(|poisoned| poisoned.into_inner());
    Some(f(&mut registry))
}

impl Registry {
    // Threads without a scoped subscriber see the global one (or none), so it always takes
    // part; scoped subscribers that were dropped are forgotten here.
    fn live_dispatchers(&mut self) -> Vec<Dispatch> {
        self.scoped.retain(|weak| weak.strong_count() > 0);
        let mut live = vec![dispatch::global().clone()];
        live.extend(
            self.scoped
                .iter()
                .filter_map(|weak| weak.upgrade().map(Dispatch::from_arc)),
        );
        live
    }
}

// A subscriber that panics is taken as undecided, so that each call asks the current one.
fn interest_of(
    metadata: &'static Metadata,
    dispatchers: &[Dispatch],
    panics: &mut Panics,
) -> Interest {
    let mut interest: Option<Interest> = None;
    for dispatch in dispatchers {
        let answer = panics.call(
            dispatch,
            || dispatch.register_callsite(metadata),
            Interest::sometimes(),
        );
        interest = Some(match interest {
            None => answer,
            Some(so_far) => so_far.and(answer),
        });
    }
    interest.unwrap_or_else(Interest::never)
}

/// Makes a newly scoped subscriber known, then asks every callsite again.
/// A dispatch used for many scopes is listed once.
pub(crate) fn add_scoped(subscriber: Weak<dyn crate::core::subscriber::Subscriber>) -> Panics {
    with_registry(|registry| {
        if !registry
            .scoped
            .iter()
            .any(|known| known.ptr_eq(&subscriber))
        {
            registry.scoped.push(subscriber);
        }
        rebuild(registry)
    })
    .unwrap_or_default()
}

/// Asks every callsite again, after the global subscriber was set or a scope ended.
pub(crate) fn rebuild_interest() -> Panics {
    with_registry(rebuild).unwrap_or_default()
}

// How often the registry lists `dispatch`; other tests scope subscribers of their own on
// other threads at the same time, so only this one's entries are counted.
#[cfg(test)]
pub(crate) fn scoped_count_of(dispatch: &Dispatch) -> usize {
    with_registry(|registry| {
        registry
            .scoped
            .iter()
            .filter_map(Weak::upgrade)
            .filter(|known| Dispatch::from_arc(known.clone()).is(dispatch))
            .count()
    })
    .unwrap_or(0)
}

// While the thread unwinds from a panic, a second one aborts the process (older compilers,
// Rust 1.63 among them, abort even when it is caught), so then no subscriber is asked: every
// callsite asks the current subscriber on each call, and every level may be wanted, until the
// next rebuild.
fn rebuild(registry: &mut Registry) -> Panics {
    let mut panics = Panics::default();
    if std::thread::panicking() {
        for callsite in &registry.callsites {
            callsite.interest.store(SOMETIMES, Ordering::Relaxed);
        }
        LevelFilter::set_current(LevelFilter::TRACE);
        return panics;
    }
    let dispatchers = registry.live_dispatchers();
    let mut max_level = LevelFilter::OFF;
    for dispatch in &dispatchers {
        let hint = panics.call(dispatch, || dispatch.max_level_hint(), None);
        max_level = max_level.max(hint.unwrap_or(LevelFilter::TRACE));
    }
    for callsite in &registry.callsites {
        let interest = interest_of(callsite.metadata, &dispatchers, &mut panics);
        callsite.interest.store(interest.0, Ordering::Relaxed);
    }
    LevelFilter::set_current(max_level);
    panics
}

#[cfg(test)]
mod tests {
    use super::*;
    use crate::core::dispatch::with_dispatch;
    use crate::core::subscriber::NoSubscriber;

    #[test]
    fn a_dispatch_used_for_many_scopes_is_listed_once() {
        let dispatch = Dispatch::new(NoSubscriber);
        with_dispatch(&dispatch, || {});
        let once = scoped_count_of(&dispatch);
        for _ in 0..100 {
            with_dispatch(&dispatch, || {});
        }
        let after = scoped_count_of(&dispatch);
        assert!(
            once <= 1 && after <= once,
            "{after} entries after 101 scopes, {once} after one"
        );
    }
}
