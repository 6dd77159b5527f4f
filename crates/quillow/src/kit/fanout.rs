//! The subscriber side of outputs over a span store: spans live in the store, and each
//! output hears of the spans and events its own filter wants. Both the composed subscriber
//! and an output installed alone (`Console::builder().init()`) run through here.

use crate::core::callsite::Interest;
use crate::core::event::Event;
use crate::core::level::LevelFilter;
use crate::core::metadata::Metadata;
use crate::core::span::{Attributes, Id, Record};
use crate::kit::compose::{Context, Output};
use crate::kit::store::{Dropped, Slots, SpanStore};

/// The outputs of one subscriber, by index (at most 64: a span's mask has a bit each).
pub(crate) trait Outputs {
    fn count(&self) -> usize;
    fn get(&self, index: usize) -> &dyn Output;
}

impl Outputs for &[Box<dyn Output>] {
    fn count(&self) -> usize {
        self.len()
    }
    fn get(&self, index: usize) -> &dyn Output {
        &*self[index]
    }
}

/// A single output: the subscriber already asked it whether it wants a callsite.
pub(crate) struct One<'a>(pub(crate) &'a dyn Output);

impl Outputs for One<'_> {
    fn count(&self) -> usize {
        1
    }
    fn get(&self, _: usize) -> &dyn Output {
        self.0
    }
}

pub(crate) struct Fanout<'a, L> {
    pub(crate) store: &'a SpanStore,
    pub(crate) outputs: L,
}

impl<L: Outputs> Fanout<'_, L> {
    fn context(&self, output: usize) -> Context<'_> {
        Context::new(self.store, output)
    }

    // Calls `f` for each output of `mask`.
    #[inline]
    fn each(&self, mask: u64, mut f: impl FnMut(&dyn Output, Context<'_>)) {
        let mut rest = mask;
        while rest != 0 {
            let index = rest.trailing_zeros() as usize;
            rest &= rest - 1;
            if index < self.outputs.count() {
                f(self.outputs.get(index), self.context(index));
            }
        }
    }

    // Who wants every span, when that is known without looking: one output alone wants every
    // span the dispatch made, since it was asked first.
    fn known(&self) -> Option<u64> {
        if self.outputs.count() == 1 {
            Some(1)
        } else {
            None
        }
    }

    // Whether some output of `mask` is to hear of a span's handles dropped and its close.
    fn hear_close(&self, mask: u64) -> bool {
        let mut hear = false;
        self.each(mask, |output, _| hear |= output.hears_close());
        hear
    }

    // The outputs that want `metadata`.
    fn wanting(&self, metadata: &Metadata) -> u64 {
        if let Some(all) = self.known() {
            return all;
        }
        let count = self.outputs.count();
        (0..count)
            .filter(|&index| self.outputs.get(index).enabled(metadata))
            .fold(0, |mask, index| mask | 1 << index)
    }

    /// The union of the outputs' interests: wanted always if one always wants it.
    pub(crate) fn register_callsite(&self, metadata: &'static Metadata) -> Interest {
        let mut union = Interest::never();
        for index in 0..self.outputs.count() {
            let interest = self.outputs.get(index).register_callsite(metadata);
            if interest.is_always() {
                return interest;
            }
            if interest.is_sometimes() {
                union = interest;
            }
        }
        union
    }

    pub(crate) fn enabled(&self, metadata: &Metadata) -> bool {
        (0..self.outputs.count()).any(|index| self.outputs.get(index).enabled(metadata))
    }

    pub(crate) fn max_level_hint(&self) -> Option<LevelFilter> {
        let mut most = LevelFilter::OFF;
        for index in 0..self.outputs.count() {
            most = most.max(self.outputs.get(index).max_level_hint()?);
        }
        Some(most)
    }

    pub(crate) fn new_span(&self, attributes: &Attributes<'_>) -> Id {
        let mask = self.wanting(attributes.metadata());
        let mut data = Slots::default();
        self.each(mask, |output, context| {
            data.replace(context.output(), output.span_data(attributes).0);
        });
        let id = self
            .store
            .insert(attributes.metadata(), attributes.parent(), mask, data);
        self.each(mask, |output, context| {
            output.new_span(attributes, &id, context)
        });
        id
    }

    pub(crate) fn record(&self, span: &Id, values: &Record<'_>) {
        if let Some(mask) = self.store.mask(span) {
            self.each(mask, |output, context| output.record(span, values, context));
        }
    }

    pub(crate) fn record_follows_from(&self, span: &Id, follows: &Id) {
        if let Some(mask) = self.store.mask(span) {
            self.each(mask, |output, context| {
                output.record_follows_from(span, follows, context)
            });
        }
    }

    pub(crate) fn event(&self, event: &Event<'_>) {
        let mask = self.wanting(event.metadata());
        self.each(mask, |output, context| output.event(event, context));
    }

    pub(crate) fn enter(&self, span: &Id) {
        if let Some(mask) = self.store.enter(span, self.known()) {
            self.each(mask, |output, context| output.enter(span, context));
        }
    }

    pub(crate) fn exit(&self, span: &Id) {
        if let Some(mask) = self.store.exit(span, self.known()) {
            self.each(mask, |output, context| output.exit(span, context));
        }
    }

    pub(crate) fn clone_span(&self, span: &Id) -> Id {
        if let Some(mask) = self.store.clone_span(span) {
            self.each(mask, |output, context| output.clone_span(span, context));
        }
        span.clone()
    }

    pub(crate) fn try_close(&self, span: Id) -> bool {
        let (mask, closed) = match self.store.drop_handle(&span, |mask| self.hear_close(mask)) {
            Some(Dropped::Freed) => return true,
            Some(Dropped::Kept { mask, closed }) => (mask, closed),
            None => return false,
        };
        self.each(mask, |output, context| output.drop_handle(&span, context));
        if !closed {
            return false;
        }
        // The slot is freed also when an output panics in its callback.
        struct Remove<'a>(&'a SpanStore, &'a Id);
        impl Drop for Remove<'_> {
            fn drop(&mut self) {
                self.0.remove(self.1);
            }
        }
        let _remove = Remove(self.store, &span);
        self.each(mask, |output, context| output.close(&span, context));
        true
    }

    pub(crate) fn current_span(&self) -> Option<(Id, &'static Metadata)> {
        self.store.current()
    }
}

/// Implements `Subscriber` for `$subscriber`, a type with a method `fanout()` that gives the
/// [`Fanout`] of its store and outputs: every method is the fanout's.
macro_rules! subscriber_through_fanout {
    ($subscriber:ty) => {
        impl $crate::core::subscriber::Subscriber for $subscriber {
            fn register_callsite(
                &self,
                metadata: &'static $crate::core::metadata::Metadata,
            ) -> $crate::core::callsite::Interest {
                self.fanout().register_callsite(metadata)
            }
            fn enabled(&self, metadata: &$crate::core::metadata::Metadata) -> bool {
                self.fanout().enabled(metadata)
            }
            fn max_level_hint(&self) -> Option<$crate::core::level::LevelFilter> {
                self.fanout().max_level_hint()
            }
            fn new_span(
                &self,
                span: &$crate::core::span::Attributes<'_>,
            ) -> $crate::core::span::Id {
                self.fanout().new_span(span)
            }
            fn record(
                &self,
                span: &$crate::core::span::Id,
                values: &$crate::core::span::Record<'_>,
            ) {
                self.fanout().record(span, values)
            }
            fn record_follows_from(
                &self,
                span: &$crate::core::span::Id,
                follows: &$crate::core::span::Id,
            ) {
                self.fanout().record_follows_from(span, follows)
            }
            fn event(&self, event: &$crate::core::event::Event<'_>) {
                self.fanout().event(event)
            }
            fn enter(&self, span: &$crate::core::span::Id) {
                self.fanout().enter(span)
            }
            fn exit(&self, span: &$crate::core::span::Id) {
                self.fanout().exit(span)
            }
            fn clone_span(&self, span: &$crate::core::span::Id) -> $crate::core::span::Id {
                self.fanout().clone_span(span)
            }
            fn try_close(&self, span: $crate::core::span::Id) -> bool {
                self.fanout().try_close(span)
            }
            fn current_span(
                &self,
            ) -> Option<(
                $crate::core::span::Id,
                &'static $crate::core::metadata::Metadata,
            )> {
                self.fanout().current_span()
            }
        }
    };
}

pub(crate) use subscriber_through_fanout;

/// Implements `Subscriber` for an output type over a store of its own, `$store` (a field
/// path of `self`): the output installed alone, its one output itself.
macro_rules! subscriber_over_own_store {
    ($output:ty, $($store:ident).+) => {
        $crate::kit::fanout::subscriber_through_fanout!($output);

        impl $output {
            fn fanout(&self) -> $crate::kit::fanout::Fanout<'_, $crate::kit::fanout::One<'_>> {
                $crate::kit::fanout::Fanout {
                    store: &self.$($store).+,
                    outputs: $crate::kit::fanout::One(self),
                }
            }
        }
    };
}

pub(crate) use subscriber_over_own_store;
