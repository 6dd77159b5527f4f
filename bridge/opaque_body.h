#pragma once
// Which function bodies the bridge may send without their content. The Rust side prints the body
// (one call into the compiler instead of one per token) and asks here; when the answer is no,
// the body crosses as an empty group with its own spans and comes back by reuse (see
// QUILLOW_FLAG_REUSE in bridge/abi.h).

#include <string_view>

namespace quillow::bridge {

// Whether the core may read the body printed as `printed` (braces included) differently from an
// empty one, in a function declared `async` when `in_async_fn`. It may when the content starts
// with `#` (an inner attribute, which the strict path moves out of the body) or `/` (an inner doc
// comment, should the compiler print it as a comment); when there is no content (an empty body
// gets braces of its own, and a withheld body is marked QUILLOW_FLAG_WITHHELD); and, outside an
// `async fn`, when the words `async` or `pin` occur as whole words, which is how a tail `async`
// block, an inner `async fn` and a `...::pin(...)` call make the function one that returns a
// future (src/expand/async_info.cpp). The words are looked for everywhere, in nested groups,
// macro calls and literals too: that only ever says yes more often than the core reads.
bool body_may_matter(std::string_view printed, bool in_async_fn);

}  // namespace quillow::bridge
