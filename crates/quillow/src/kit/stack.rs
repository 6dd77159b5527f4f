//! Per-thread stacks of entered spans, kept by the subscribers of this crate.

use crate::core::span::Id;
use std::collections::HashMap;
use std::sync::{Mutex, MutexGuard};
use std::thread::{self, ThreadId};

/// The spans entered on each thread, outermost first.
#[derive(Default)]
pub(crate) struct ThreadStacks {
    stacks: Mutex<HashMap<ThreadId, Vec<Id>>>,
}

impl ThreadStacks {
    fn lock(&self) -> MutexGuard<'_, HashMap<ThreadId, Vec<Id>>> {
        // A panic while the lock was held cannot leave a stack half-edited.
        self.stacks
            .lock()
            .unwrap_or_else(|poisoned| poisoned.into_inner())
    }

    pub(crate) fn push(&self, id: &Id) {
        self.lock()
            .entry(thread::current().id())
            .or_default()
            .push(id.clone());
    }

    /// Removes the innermost entry of `id`; guards may be dropped out of order, so it need
    /// not be on top. Returns false when `id` was not entered on this thread.
    pub(crate) fn pop(&self, id: &Id) -> bool {
        let mut stacks = self.lock();
        let key = thread::current().id();
        let stack = match stacks.get_mut(&key) {
            Some(stack) => stack,
            None => return false,
        };
        let found = match stack.iter().rposition(|entered| entered == id) {
            Some(position) => {
                stack.remove(position);
                true
            }
            None => false,
        };
        if stack.is_empty() {
            stacks.remove(&key);
        }
        found
    }

    pub(crate) fn current(&self) -> Option<Id> {
        self.lock()
            .get(&thread::current().id())
            .and_then(|stack| stack.last().cloned())
    }

    pub(crate) fn snapshot(&self) -> Vec<Id> {
        self.lock()
            .get(&thread::current().id())
            .cloned()
            .unwrap_or_default()
    }
}
