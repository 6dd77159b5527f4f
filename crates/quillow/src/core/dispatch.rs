//! Which subscriber receives spans and events: a process-wide default that can be set once,
//! and per-thread defaults for a scope.

use crate::core::callsite;
use crate::core::callsite::Interest;
use crate::core::event::Event;
use crate::core::level::LevelFilter;
use crate::core::metadata::Metadata;
use crate::core::span::{Attributes, Id, Record};
use crate::core::subscriber::{NoSubscriber, Subscriber};
use core::cell::{Cell, RefCell};
use core::fmt;
use core::sync::atomic::{AtomicUsize, Ordering};
use std::any::Any;
use std::panic::{self, AssertUnwindSafe};
use std::sync::Arc;
use std::thread;

/// A handle to a subscriber, as spans keep it: cheap to clone, and it stays the same
/// subscriber even when the thread's default changes later.
///
/// ```
/// use quillow::{Dispatch, testing::Recorder};
/// let recorder = Recorder::new();
/// let dispatch = Dispatch::new(recorder.clone());
/// quillow::dispatch::with_dispatch(&dispatch, || {
///     quillow::event!(quillow::Level::INFO, answer = 42);
/// });
/// recorder.event(0).assert_field("answer", 42);
/// ```
#[derive(Clone)]
pub struct Dispatch {
    subscriber: Handle,
}

#[derive(Clone)]
enum Handle {
    Static(&'static dyn Subscriber),
    Shared(Arc<dyn Subscriber>),
}

static NO_SUBSCRIBER: NoSubscriber = NoSubscriber;
static NONE: Dispatch = Dispatch {
    subscriber: Handle::Static(&NO_SUBSCRIBER),
};

impl Dispatch {
    /// Wraps a subscriber.
    pub fn new<S: Subscriber>(subscriber: S) -> Dispatch {
        Dispatch::from_arc(Arc::new(subscriber))
    }

    /// The dispatch that wants nothing.
    pub fn none() -> Dispatch {
        NONE.clone()
    }

    #[cfg(feature = "log")]
    pub(crate) const fn from_static(subscriber: &'static dyn Subscriber) -> Dispatch {
        Dispatch {
            subscriber: Handle::Static(subscriber),
        }
    }

    pub(crate) fn from_arc(subscriber: Arc<dyn Subscriber>) -> Dispatch {
        Dispatch {
            subscriber: Handle::Shared(subscriber),
        }
    }

    /// The subscriber behind this handle.
    #[inline]
    pub fn subscriber(&self) -> &dyn Subscriber {
        match &self.subscriber {
            Handle::Static(subscriber) => *subscriber,
            Handle::Shared(subscriber) => &**subscriber,
        }
    }

    /// True when both handles lead to the same subscriber.
    pub fn is(&self, other: &Dispatch) -> bool {
        let a = self.subscriber() as *const dyn Subscriber as *const u8;
        let b = other.subscriber() as *const dyn Subscriber as *const u8;
        a == b
    }

    pub(crate) fn register_callsite(&self, metadata: &'static Metadata) -> Interest {
        self.subscriber().register_callsite(metadata)
    }

    pub(crate) fn max_level_hint(&self) -> Option<LevelFilter> {
        self.subscriber().max_level_hint()
    }

    pub(crate) fn enabled(&self, metadata: &Metadata) -> bool {
        self.call(|subscriber| subscriber.enabled(metadata))
    }

    pub(crate) fn new_span(&self, attributes: &Attributes<'_>) -> Id {
        self.call(|subscriber| subscriber.new_span(attributes))
    }

    pub(crate) fn record(&self, span: &Id, values: &Record<'_>) {
        self.call(|subscriber| subscriber.record(span, values))
    }

    pub(crate) fn record_follows_from(&self, span: &Id, follows: &Id) {
        self.call(|subscriber| subscriber.record_follows_from(span, follows))
    }

    pub(crate) fn event(&self, event: &Event<'_>) {
        self.call(|subscriber| subscriber.event(event))
    }

    pub(crate) fn enter(&self, span: &Id) {
        self.call(|subscriber| subscriber.enter(span))
    }

    // Called from guards' destructors: see `call_from_drop`.
    pub(crate) fn exit(&self, span: &Id) {
        self.call_from_drop(|subscriber| subscriber.exit(span), ())
    }

    pub(crate) fn clone_span(&self, span: &Id) -> Id {
        self.call(|subscriber| subscriber.clone_span(span))
    }

    // Called from span handles' destructors: see `call_from_drop`.
    pub(crate) fn try_close(&self, span: Id) -> bool {
        self.call_from_drop(|subscriber| subscriber.try_close(span), false)
    }

    pub(crate) fn current_span(&self) -> Option<(Id, &'static Metadata)> {
        self.call(|subscriber| subscriber.current_span())
    }
}

impl Dispatch {
    // Runs a callback of the subscriber. Where the compiler aborts on any second panic, a
    // panic of it marks it, so that `call_from_drop` leaves it alone while that panic unwinds;
    // the mark costs nothing unless the callback unwinds.
    #[inline(always)]
    fn call<T>(&self, callback: impl FnOnce(&dyn Subscriber) -> T) -> T {
        #[cfg(not(quillow_nested_panics_unwind))]
        let mark = UnwindingFrom(self.address());
        let value = callback(self.subscriber());
        #[cfg(not(quillow_nested_panics_unwind))]
        core::mem::forget(mark);
        value
    }

    // Runs a subscriber callback of a destructor. While the thread unwinds from an earlier
    // panic, a second one must not escape the destructor, so it is caught and dropped while
    // the first goes on (and `otherwise` returned); at any other time it propagates. Older
    // compilers abort on a second panic even when it is caught, so there a subscriber whose
    // own panic is unwinding is not called again until it ends: then the other handles and
    // guards it unwinds through cost no abort. Other subscribers are still told, as they are
    // when the panic came from elsewhere: close lines during a panic are useful.
    #[inline]
    fn call_from_drop<T>(&self, callback: impl FnOnce(&dyn Subscriber) -> T, otherwise: T) -> T {
        if !thread::panicking() {
            return self.call(callback);
        }
        let me = self.address();
        if !CATCHES_PANICS_WHILE_UNWINDING && UNWINDING_FROM.try_with(Cell::get).unwrap_or(me) == me
        {
            return otherwise;
        }
        panic::catch_unwind(AssertUnwindSafe(|| callback(self.subscriber()))).unwrap_or(otherwise)
    }

    fn address(&self) -> usize {
        self.subscriber() as *const dyn Subscriber as *const u8 as usize
    }
}

// Marks the subscriber at this address as the one whose panic unwinds, when dropped.
#[cfg(not(quillow_nested_panics_unwind))]
struct UnwindingFrom(usize);

#[cfg(not(quillow_nested_panics_unwind))]
impl Drop for UnwindingFrom {
    fn drop(&mut self) {
        let _ = UNWINDING_FROM.try_with(|from| from.set(self.0));
    }
}

thread_local! {
    // The subscriber whose callback panicked on this thread, while that panic may still unwind
    // (0: none). A scope that starts forgets it: the subscriber may be gone and its address
    // taken by another.
    static UNWINDING_FROM: Cell<usize> = const { Cell::new(0) };
}

/// True when a subscriber's panic in a destructor callback (a guard's `exit`, a handle's
/// `try_close`) can be caught while the thread unwinds from another: the compiler allows it.
/// Older compilers abort on any second panic, so there the runtime does not call a subscriber
/// again while its own panic unwinds.
#[doc(hidden)]
pub const CATCHES_PANICS_WHILE_UNWINDING: bool = cfg!(quillow_nested_panics_unwind);

/// Panics of subscribers asked about callsites for every thread at once, which the registry
/// catches so that one subscriber's panic neither aborts a thread that is unwinding nor
/// reaches threads that do not use it. Each is raised again on the thread that uses the
/// subscriber, once the registry is released.
#[derive(Default)]
pub(crate) struct Panics {
    caught: Vec<(Dispatch, Box<dyn Any + Send>)>,
}

impl Panics {
    /// Runs one callback of `dispatch`; a panic is kept (the first per subscriber) and
    /// `otherwise` returned.
    pub(crate) fn call<T>(
        &mut self,
        dispatch: &Dispatch,
        callback: impl FnOnce() -> T,
        otherwise: T,
    ) -> T {
        match panic::catch_unwind(AssertUnwindSafe(callback)) {
            Ok(value) => value,
            Err(payload) => {
                if !self.caught.iter().any(|(known, _)| known.is(dispatch)) {
                    self.caught.push((dispatch.clone(), payload));
                }
                otherwise
            }
        }
    }

    /// Raises again the panic of the first of `own` that panicked, unless the thread is
    /// already unwinding; the panics of other threads' subscribers are dropped, the callsites
    /// they were asked about having been left to ask on every call.
    pub(crate) fn is_empty(&self) -> bool {
        self.caught.is_empty()
    }

    pub(crate) fn raise_for(self, own: &[&Dispatch]) {
        if thread::panicking() {
            return;
        }
        let mine = self
            .caught
            .into_iter()
            .find(|(dispatch, _)| own.iter().any(|own| own.is(dispatch)));
        if let Some((dispatch, payload)) = mine {
            let _ = UNWINDING_FROM.try_with(|from| from.set(dispatch.address()));
            panic::resume_unwind(payload);
        }
    }
}

impl fmt::Debug for Dispatch {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        let kind = match self.subscriber {
            Handle::Static(_) => "global",
            Handle::Shared(_) => "shared",
        };
        f.debug_tuple("Dispatch").field(&kind).finish()
    }
}

// Global default: written once, under the INITIALIZING state, then only read.
const UNSET: usize = 0;
const INITIALIZING: usize = 1;
const SET: usize = 2;
static GLOBAL_STATE: AtomicUsize = AtomicUsize::new(UNSET);
static mut GLOBAL: Dispatch = Dispatch {
    subscriber: Handle::Static(&NO_SUBSCRIBER),
};

// The number of scopes opened by `with_default` that are still running, on any thread. While
// it is zero no thread has a scoped default and the thread-local lookup is skipped.
static SCOPED_COUNT: AtomicUsize = AtomicUsize::new(0);

thread_local! {
    static CURRENT: RefCell<Option<Dispatch>> = const { RefCell::new(None) };
}

/// The error of a second attempt to set the global default.
#[derive(Debug)]
pub struct SetGlobalDefaultError {
    _private: (),
}

impl fmt::Display for SetGlobalDefaultError {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str("a global default subscriber has already been set")
    }
}

impl std::error::Error for SetGlobalDefaultError {}

/// Makes `subscriber` the default of every thread for the rest of the process. It can be
/// set only once; later attempts fail and leave the first in place.
///
/// ```
/// use quillow::subscriber::NoSubscriber;
/// quillow::set_global_default(NoSubscriber).unwrap();
/// assert!(quillow::set_global_default(NoSubscriber).is_err());
/// ```
pub fn set_global_default<S: Subscriber>(subscriber: S) -> Result<(), SetGlobalDefaultError> {
    if GLOBAL_STATE
        .compare_exchange(UNSET, INITIALIZING, Ordering::SeqCst, Ordering::SeqCst)
        .is_err()
    {
        return Err(SetGlobalDefaultError { _private: () });
    }
    let leaked: &'static dyn Subscriber = Box::leak(Box::new(subscriber));
    // Safety: the compare-exchange above admits one writer, and readers only look at GLOBAL
    // after they have seen SET, which is stored after the write.
    unsafe {
        GLOBAL = Dispatch {
            subscriber: Handle::Static(leaked),
        };
    }
    GLOBAL_STATE.store(SET, Ordering::Release);
    callsite::global_changed().raise_for(&[global()]);
    Ok(())
}

/// The global default, or while none is set the dispatch that wants nothing (with the `log`
/// feature: the one that hands events to the `log` facade).
#[inline]
pub(crate) fn global() -> &'static Dispatch {
    if GLOBAL_STATE.load(Ordering::Acquire) == SET {
        // Safety: GLOBAL is never written again once the state is SET.
        unsafe { &*core::ptr::addr_of!(GLOBAL) }
    } else {
        unset()
    }
}

#[cfg(not(feature = "log"))]
#[inline]
fn unset() -> &'static Dispatch {
    &NONE
}

#[cfg(feature = "log")]
#[inline]
fn unset() -> &'static Dispatch {
    &crate::core::log_fallback::FALLBACK
}

/// Runs `f` with the current thread's default dispatch: the innermost scoped one, else the
/// global one.
///
/// ```
/// use quillow::{dispatch, testing::Recorder, Dispatch};
/// let recorder = Dispatch::new(Recorder::new());
/// dispatch::with_dispatch(&recorder, || {
///     assert!(dispatch::get_default(|current| current.is(&recorder)));
/// });
/// assert!(!dispatch::get_default(|current| current.is(&recorder)));
/// ```
#[inline]
pub fn get_default<T, F: FnOnce(&Dispatch) -> T>(f: F) -> T {
    if SCOPED_COUNT.load(Ordering::Acquire) == 0 {
        return f(global());
    }
    // The handle is cloned out of the cell so that `f` may itself open or close a scope.
    let scoped = CURRENT
        .try_with(|current| current.borrow().clone())
        .ok()
        .flatten();
    match scoped {
        Some(dispatch) => f(&dispatch),
        None => f(global()),
    }
}

/// Makes `subscriber` the default of the current thread while `f` runs, then restores the
/// previous default. Scopes nest; other threads are not affected.
///
/// ```
/// use quillow::{testing::Recorder, Level};
/// let recorder = Recorder::new();
/// quillow::with_default(recorder.clone(), || {
///     quillow::event!(Level::INFO, "inside");
/// });
/// quillow::event!(Level::INFO, "outside");
/// assert_eq!(recorder.events().len(), 1);
/// ```
pub fn with_default<S: Subscriber, T>(subscriber: S, f: impl FnOnce() -> T) -> T {
    // The scope holds the only handle, so the subscriber is gone, and no longer asked about
    // callsites, as soon as the scope ends.
    let _scope = Scope::enter(Dispatch::new(subscriber));
    f()
}

/// Like [`with_default`], with a dispatch that the caller keeps.
pub fn with_dispatch<T>(dispatch: &Dispatch, f: impl FnOnce() -> T) -> T {
    let _scope = Scope::enter(dispatch.clone());
    f()
}

// Restores the previous default when the scope ends, also when `f` panics.
struct Scope {
    previous: Option<Dispatch>,
    // A subscriber of its own, which the callsites' interest takes into account while open.
    scoped: bool,
}

impl Scope {
    fn enter(dispatch: Dispatch) -> Scope {
        let scoped = matches!(dispatch.subscriber, Handle::Shared(_));
        if let Handle::Shared(arc) = &dispatch.subscriber {
            let panics = callsite::enter_scoped(arc);
            // Asked while the thread unwinds, a subscriber has no panic to raise.
            if !panics.is_empty() && !thread::panicking() {
                callsite::leave_scoped();
                panics.raise_for(&[&dispatch]);
            }
        }
        SCOPED_COUNT.fetch_add(1, Ordering::AcqRel);
        let _ = UNWINDING_FROM.try_with(|from| from.set(0));
        let previous = CURRENT.with(|current| current.borrow_mut().replace(dispatch));
        Scope { previous, scoped }
    }
}

impl Drop for Scope {
    fn drop(&mut self) {
        let previous = self.previous.take();
        let ended =
            CURRENT.try_with(|current| core::mem::replace(&mut *current.borrow_mut(), previous));
        SCOPED_COUNT.fetch_sub(1, Ordering::AcqRel);
        if self.scoped {
            callsite::leave_scoped();
        }
        // The scope's handle goes before anything else, so that a subscriber nobody holds any
        // more is gone when its scope ends.
        drop(ended);
    }
}
