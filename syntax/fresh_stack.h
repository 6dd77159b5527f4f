#pragma once
// Running a piece of work on a stack of its own, for recursion deeper than the caller's stack
// may hold: the parser continues a deeply nested input this way, a few thousand levels per
// stack, so that it reads as deep as the compiler's own parser does and no input overflows a
// stack. The calling thread waits; the work borrows its symbol table.

#include <cstddef>
#include <functional>

namespace quillow {

// Runs `work` on a new thread with a stack of `bytes` and waits for it. An exception thrown by
// `work` is thrown again here. Returns false, without running `work`, when no such thread can
// be had.
bool run_on_fresh_stack(size_t bytes, const std::function<void()>& work);

}  // namespace quillow
