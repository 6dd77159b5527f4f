//! Callsites and the cache of subscriber interest that keeps disabled spans cheap.
//!
//! Every `span!` and `event!` owns a static callsite (a `Site`, which is a [`Callsite`] that
//! holds its metadata itself), and its interest is one atomic byte:
//! unknown until the callsite first runs, then whatever the live subscribers answered for it,
//! combined. A callsite that nobody wants therefore costs one relaxed load and a branch.
//! A subscriber that joins is asked about every registered callsite (see `enter_scoped`).

use crate::core::dispatch::{self, Dispatch, Panics};
use crate::core::event::Event;
use crate::core::field::{Value, ValueSet};
use crate::core::level::{Level, LevelFilter};
use crate::core::metadata::Metadata;
use crate::core::span::Parent;
use crate::core::span::Span;
use crate::core::subscriber::Subscriber;
use core::sync::atomic::{AtomicBool, AtomicPtr, AtomicU8, AtomicUsize, Ordering};
use std::cell::{Cell, RefCell};
use std::sync::{Arc, Mutex, TryLockError, Weak};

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
        if WIDENED.load(Ordering::Relaxed) && OPEN_SCOPES.load(Ordering::Relaxed) == 0 {
            narrow_if_idle();
        }
        Interest(state)
    };
    match interest.0 {
        NEVER => false,
        ALWAYS => true,
        _ => dispatch::get_default(|current| current.enabled(callsite.metadata)),
    }
}

// How the cached interests are kept, without a lock on the path of a scope:
//
// - The global subscriber's answers are exact: every callsite holds what it answered.
// - A scope of a subscriber not seen since the interests were last exact widens them: where its
//   answer differs from the cached one the callsite becomes "sometimes", so that each call asks
//   the current subscriber. Widening only ever moves a callsite towards "sometimes", so scopes on
//   any number of threads widen at once, and a subscriber that answers like the others changes
//   nothing. The level limit is raised by its hint likewise.
// - Once no scope is open, the first call that finds a callsite at "sometimes" narrows them
//   again to the global subscriber's answers, under the registry lock.
//
// Registering a callsite and narrowing store interests under the lock and make CHANGES odd while
// they do; a scope that saw it odd, or changed, while it widened widens again under the lock,
// so that no stale answer stored beside it outlives its scope's start.
static OPEN_SCOPES: AtomicUsize = AtomicUsize::new(0);
static WIDENED: AtomicBool = AtomicBool::new(false);
static CHANGES: AtomicUsize = AtomicUsize::new(0);
// Counts what a subscriber's widening does not cover: narrowing the interests, and a callsite
// registered with an exact answer while they were widened. Until it changes, a subscriber that
// widened them needs not do so again.
static EPOCH: AtomicUsize = AtomicUsize::new(0);

// The registered callsites, newest first: pushed under the lock, read without it.
struct Node {
    callsite: Registered,
    next: *const Node,
}

static CALLSITES: AtomicPtr<Node> = AtomicPtr::new(core::ptr::null_mut());

fn for_each_callsite(mut f: impl FnMut(Registered)) {
    let mut node = CALLSITES.load(Ordering::Acquire) as *const Node;
    // Safety: nodes are leaked, so never freed, and fully written before they are published.
    while let Some(current) = unsafe { node.as_ref() } {
        f(current.callsite);
        node = current.next;
    }
}

// Marks the start and the end of stores of interest under the registry lock (see CHANGES).
struct Changing;

impl Changing {
    fn start() -> Changing {
        CHANGES.fetch_add(1, Ordering::SeqCst);
        Changing
    }
}

impl Drop for Changing {
    fn drop(&mut self) {
        CHANGES.fetch_add(1, Ordering::SeqCst);
    }
}

// Adds the callsite to the registry and computes its interest; under the registry lock so
// that a concurrent narrowing cannot be overwritten with a stale answer. It asks the global
// subscriber and those of this thread's open scopes: where those are all the open scopes, the
// answer is exact (a program that runs under one long scope keeps cheap disabled callsites);
// while other threads have scopes open, each call asks the current subscriber.
//
// A subscriber that emits an event from `register_callsite` reaches this again on the
// same thread; that callsite then stays unknown and is asked about on every call until
// it can be registered.
fn register(callsite: Registered) -> Interest {
    // While the thread unwinds no subscriber is asked (see `widen`); the callsite is
    // registered on a later call.
    if std::thread::panicking() {
        return Interest::sometimes();
    }
    let mut panics = Panics::default();
    let registered = with_registry(|| {
        let state = callsite.interest.load(Ordering::Relaxed);
        if state != UNKNOWN {
            return Interest(state);
        }
        let _changing = Changing::start();
        let node = Box::leak(Box::new(Node {
            callsite,
            next: CALLSITES.load(Ordering::Relaxed),
        }));
        CALLSITES.store(node, Ordering::Release);
        let global = dispatch::global();
        let mut interest = ask(global, callsite.metadata, &mut panics);
        let own = OWN_SCOPES.try_with(|own| own.borrow().clone()).ok();
        for scoped in own.iter().flatten().filter(|scoped| !scoped.is(global)) {
            interest = interest.and(ask(scoped, callsite.metadata, &mut panics));
        }
        let open = OPEN_SCOPES.load(Ordering::SeqCst);
        if own.map_or(true, |own| own.len() != open) {
            interest = Interest::sometimes();
        } else if WIDENED.load(Ordering::SeqCst) {
            // A subscriber that widened the interests earlier was not asked about this
            // one: scoped again, it must be.
            EPOCH.fetch_add(1, Ordering::SeqCst);
        }
        callsite.interest.store(interest.0, Ordering::Relaxed);
        interest
    });
    dispatch::get_default(|current| panics.raise_for(&[current]));
    registered.unwrap_or_else(Interest::sometimes)
}

// A subscriber that panics is taken as undecided, so that each call asks the current one.
fn ask(dispatch: &Dispatch, metadata: &'static Metadata, panics: &mut Panics) -> Interest {
    panics.call(
        dispatch,
        || dispatch.register_callsite(metadata),
        Interest::sometimes(),
    )
}

static REGISTRY: Mutex<()> = Mutex::new(());

thread_local! {
    static IN_REGISTRY: Cell<bool> = const { Cell::new(false) };
    // The subscribers of this thread's open scopes, innermost last.
    static OWN_SCOPES: RefCell<Vec<Dispatch>> = const { RefCell::new(Vec::new()) };
    // The subscriber that this thread last widened the interests for, and the epoch then:
    // scoping it again in the same epoch asks nothing.
    static LAST_WIDENED: RefCell<Option<(Weak<dyn Subscriber>, usize)>> = const { RefCell::new(None) };
}

// Runs `f` under the registry lock, or returns None when this thread already holds it (a
// subscriber called back into the runtime while being asked about a callsite), which would
// otherwise deadlock, or when `wait` is false and another thread holds it.
//
// A panic inside a subscriber's `register_callsite` must not disable every later callsite,
// so a poisoned lock is taken over as is: what it guards stays consistent either way.
fn with_registry_if<R>(wait: bool, f: impl FnOnce() -> R) -> Option<R> {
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
    let _locked = if wait {
        REGISTRY
            .lock()
            .unwrap_or_else(|poisoned| poisoned.into_inner())
    } else {
        match REGISTRY.try_lock() {
            Ok(locked) => locked,
            Err(TryLockError::Poisoned(poisoned)) => poisoned.into_inner(),
            Err(TryLockError::WouldBlock) => return None,
        }
    };
    Some(f())
}

fn with_registry<R>(f: impl FnOnce() -> R) -> Option<R> {
    with_registry_if(true, f)
}

/// Makes a newly scoped subscriber known: widens the interests by its answers, unless this
/// thread did so since they were last narrowed. Call [`leave_scoped`] when the scope ends.
pub(crate) fn enter_scoped(subscriber: &Arc<dyn Subscriber>) -> Panics {
    let dispatch = Dispatch::from_arc(subscriber.clone());
    let _ = OWN_SCOPES.try_with(|own| own.borrow_mut().push(dispatch.clone()));
    OPEN_SCOPES.fetch_add(1, Ordering::SeqCst);
    let mut panics = Panics::default();
    let before = CHANGES.load(Ordering::SeqCst);
    let epoch = EPOCH.load(Ordering::SeqCst);
    if before % 2 == 0 && widened_for(subscriber, epoch) {
        return panics;
    }
    widen(&dispatch, &mut panics);
    if before % 2 == 1 || CHANGES.load(Ordering::SeqCst) != before {
        // A registration or narrowing stored interests beside this widening: widen again
        // after it. On a thread that holds the lock already, every callsite asks each time.
        if with_registry(|| widen(&dispatch, &mut panics)).is_none() {
            widen_to_sometimes();
        }
    }
    if panics.is_empty() {
        let _ = LAST_WIDENED.try_with(|last| {
            *last.borrow_mut() = Some((Arc::downgrade(subscriber), epoch));
        });
    }
    panics
}

/// The end of a scope that `enter_scoped` started.
pub(crate) fn leave_scoped() {
    OPEN_SCOPES.fetch_sub(1, Ordering::SeqCst);
    let _ = OWN_SCOPES.try_with(|own| own.borrow_mut().pop());
}

fn widened_for(subscriber: &Arc<dyn Subscriber>, epoch: usize) -> bool {
    LAST_WIDENED
        .try_with(|last| match &*last.borrow() {
            Some((known, at)) => {
                *at == epoch && known.as_ptr() as *const u8 == Arc::as_ptr(subscriber) as *const u8
            }
            None => false,
        })
        .unwrap_or(false)
}

// While the thread unwinds from a panic, a second one aborts the process (older compilers,
// Rust 1.63 among them, abort even when it is caught), so then no subscriber is asked: every
// callsite asks the current subscriber on each call, and every level may be wanted, until the
// next narrowing.
fn widen(dispatch: &Dispatch, panics: &mut Panics) {
    if !WIDENED.load(Ordering::SeqCst) {
        WIDENED.store(true, Ordering::SeqCst);
    }
    if std::thread::panicking() {
        widen_to_sometimes();
        return;
    }
    let hint = panics.call(dispatch, || dispatch.max_level_hint(), None);
    LevelFilter::raise_current(hint.unwrap_or(LevelFilter::TRACE));
    for_each_callsite(|callsite| {
        let answer = ask(dispatch, callsite.metadata, panics);
        let cached = callsite.interest.load(Ordering::Relaxed);
        if cached != answer.0 && cached != SOMETIMES {
            callsite.interest.store(SOMETIMES, Ordering::Relaxed);
        }
    });
}

fn widen_to_sometimes() {
    WIDENED.store(true, Ordering::SeqCst);
    for_each_callsite(|callsite| callsite.interest.store(SOMETIMES, Ordering::Relaxed));
    LevelFilter::set_current(LevelFilter::TRACE);
}

/// After the global subscriber was set: its answers replace the cached ones, or widen them
/// while scopes are open.
pub(crate) fn global_changed() -> Panics {
    let mut panics = Panics::default();
    with_registry(|| {
        if !narrow(&mut panics) {
            widen(dispatch::global(), &mut panics);
        }
    });
    panics
}

// Narrows the interests once no scope is open; a thread that finds the lock taken leaves it
// to the holder or a later call. The global subscriber's panics reach no one here: its
// callsites were left to ask on every call.
fn narrow_if_idle() {
    let mut panics = Panics::default();
    with_registry_if(false, || narrow(&mut panics));
}

// Stores the global subscriber's answers in every callsite, unless a scope is open; false then.
fn narrow(panics: &mut Panics) -> bool {
    let changing = Changing::start();
    if OPEN_SCOPES.load(Ordering::SeqCst) != 0 {
        return false;
    }
    if std::thread::panicking() {
        widen_to_sometimes();
        return true;
    }
    let global = dispatch::global();
    let hint = panics.call(global, || global.max_level_hint(), None);
    for_each_callsite(|callsite| {
        let interest = ask(global, callsite.metadata, panics);
        callsite.interest.store(interest.0, Ordering::Relaxed);
    });
    LevelFilter::set_current(hint.unwrap_or(LevelFilter::TRACE));
    WIDENED.store(false, Ordering::SeqCst);
    EPOCH.fetch_add(1, Ordering::SeqCst);
    // A scope opened by a subscriber called here, on this thread, cannot have widened again
    // under the lock: leave every callsite to ask.
    if OPEN_SCOPES.load(Ordering::SeqCst) != 0 {
        widen_to_sometimes();
    }
    drop(changing);
    true
}
