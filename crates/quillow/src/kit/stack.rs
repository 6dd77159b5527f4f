//! The spans entered on the current thread, one stack per span store, in thread-local storage:
//! entering and leaving a span touches no memory shared with other threads.
//!
//! A thread usually sees one store (the global default's), kept in a slot of its own; the
//! stacks of other stores (tests install several with `with_default`) sit in a short list
//! and are dropped when they empty, so that stores that are gone leave nothing behind.

use crate::core::span::Id;
use std::cell::RefCell;
use std::sync::atomic::{AtomicUsize, Ordering};

/// The key of one store's stacks; never reused, so a new store never finds the stack of one
/// that is gone.
#[derive(Clone, Copy, Debug, PartialEq, Eq)]
pub(crate) struct StackKey(usize);

impl StackKey {
    pub(crate) fn new() -> StackKey {
        static NEXT: AtomicUsize = AtomicUsize::new(1);
        StackKey(NEXT.fetch_add(1, Ordering::Relaxed))
    }
}

struct Stacks {
    // The stack of the store used last, the fast path.
    recent: StackKey,
    recent_stack: Vec<Id>,
    // The other stores' stacks that are not empty.
    others: Vec<(StackKey, Vec<Id>)>,
}

thread_local! {
    static STACKS: RefCell<Stacks> = const {
        RefCell::new(Stacks {
            recent: StackKey(0),
            recent_stack: Vec::new(),
            others: Vec::new(),
        })
    };
}

impl Stacks {
    // The stack of `key`, made the recent one.
    fn of(&mut self, key: StackKey) -> &mut Vec<Id> {
        if self.recent != key {
            self.switch_to(key);
        }
        &mut self.recent_stack
    }

    #[cold]
    fn switch_to(&mut self, key: StackKey) {
        let found = self.others.iter().position(|(other, _)| *other == key);
        let stack = match found {
            Some(at) => self.others.swap_remove(at).1,
            None => Vec::new(),
        };
        let previous = std::mem::replace(&mut self.recent_stack, stack);
        let previous_key = std::mem::replace(&mut self.recent, key);
        if !previous.is_empty() {
            self.others.push((previous_key, previous));
        }
    }

    // The stack of `key` without making it the recent one, for reads.
    fn peek(&self, key: StackKey) -> &[Id] {
        if self.recent == key {
            return &self.recent_stack;
        }
        self.others
            .iter()
            .find(|(other, _)| *other == key)
            .map_or(&[], |(_, stack)| stack.as_slice())
    }
}

/// Runs `f` with this thread's stack of `key`; `None` once the thread's storage is gone (a
/// span handled from another thread-local's destructor).
fn with_stack<R>(key: StackKey, f: impl FnOnce(&mut Vec<Id>) -> R) -> Option<R> {
    STACKS
        .try_with(|stacks| f(stacks.borrow_mut().of(key)))
        .ok()
}

pub(crate) fn push(key: StackKey, id: &Id) {
    with_stack(key, |stack| stack.push(id.clone()));
}

/// Removes the innermost entry of `id`; guards may be dropped out of order, so it need not be
/// on top. Returns false when `id` was not entered on this thread.
pub(crate) fn pop(key: StackKey, id: &Id) -> bool {
    with_stack(key, |stack| {
        if stack.last() == Some(id) {
            stack.pop();
            return true;
        }
        match stack.iter().rposition(|entered| entered == id) {
            Some(position) => {
                stack.remove(position);
                true
            }
            None => false,
        }
    })
    .unwrap_or(false)
}

/// The innermost span entered on this thread.
pub(crate) fn current(key: StackKey) -> Option<Id> {
    STACKS
        .try_with(|stacks| stacks.borrow().peek(key).last().cloned())
        .ok()
        .flatten()
}

/// Hands `f` the spans entered on this thread, outermost first. `f` must not enter or leave
/// spans of any store.
pub(crate) fn visit<R>(key: StackKey, f: impl FnOnce(&[Id]) -> R) -> R {
    let mut f = Some(f);
    let seen = STACKS.try_with(|stacks| {
        let f = f.take().expect("called once");
        f(stacks.borrow().peek(key))
    });
    match seen {
        Ok(value) => value,
        Err(_) => (f.take().expect("not called"))(&[]),
    }
}

#[cfg(test)]
mod tests {
    use super::*;

    #[test]
    fn each_store_has_its_own_stack_on_a_thread() {
        let (a, b, c) = (StackKey::new(), StackKey::new(), StackKey::new());
        let (one, two, three) = (Id::from_u64(1), Id::from_u64(2), Id::from_u64(3));
        push(a, &one);
        push(b, &two);
        push(a, &three);
        assert_eq!(current(a), Some(three.clone()));
        assert_eq!(current(b), Some(two.clone()));
        assert_eq!(current(c), None);
        visit(a, |stack| assert_eq!(stack, &[one.clone(), three.clone()]));
        // Out of order: the outer guard goes first.
        assert!(pop(a, &one));
        assert!(!pop(a, &one));
        assert!(!pop(c, &three));
        assert_eq!(current(a), Some(three.clone()));
        assert!(pop(a, &three));
        assert!(pop(b, &two));
        assert_eq!((current(a), current(b)), (None, None));
        STACKS.with(|stacks| assert!(stacks.borrow().others.is_empty()));
    }
}
