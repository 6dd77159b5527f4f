#pragma once
// Running a piece of work on a stack of its own, for recursion deeper than the caller's stack
// may hold: the parser continues a deeply nested input this way, a few thousand levels per
// stack, so that it reads as deep as the compiler's own parser does and no input overflows a
// stack. The calling thread waits; the work borrows its symbol table.

#include <cstddef>
#include <type_traits>

namespace quillow {

// Runs `work(context)` on a new thread with a stack of `bytes` and waits for it. An exception
// thrown by `work` is thrown again here. Returns false, without running `work`, when no such
// thread can be had.
bool run_on_fresh_stack(size_t bytes, void (*work)(void*), void* context);

// The same for any callable, run as `work()`. (A function pointer and its context rather than a
// std::function: <functional> costs every file that includes the parser a sixth of its headers.)
template <class F>
bool run_on_fresh_stack(size_t bytes, F&& work) {
  using Work = std::remove_reference_t<F>;
  return run_on_fresh_stack(
      bytes, [](void* w) { (*static_cast<Work*>(w))(); },
      const_cast<void*>(static_cast<const void*>(&work)));
}

}  // namespace quillow
