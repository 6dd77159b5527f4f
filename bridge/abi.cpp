// The exported C calls of bridge/abi.h. The work, and the guard that keeps every failure on this
// side of the interface, is in bridge/flat.cpp; this file only binds it to the expansion entry.
#include "bridge/abi.h"

#include "bridge/flat.h"
#include "bridge/opaque_body.h"
#include "src/lib/entry.h"
#include "syntax/diagnostics.h"

// The Rust side asserts the same size (bridge/ffi.rs).
static_assert(sizeof(QuillowRecord) == 28, "the record layout is shared with Rust");

extern "C" QuillowOutput* quillow_expand(const QuillowInput* input) {
  return quillow::bridge::expand_guarded(input, &quillow::expand);
}

extern "C" void quillow_free(QuillowOutput* output) {
  quillow::bridge::free_output(output);
}

extern "C" uint32_t quillow_body_may_matter(const uint8_t* text, size_t len, uint32_t in_async_fn) {
  if (text == nullptr) return 1;
  std::string_view printed(reinterpret_cast<const char*>(text), len);
  return quillow::bridge::body_may_matter(printed, in_async_fn != 0) ? 1 : 0;
}

extern "C" const char* quillow_internal_failure_message(void) {
  // A view of a string literal, so its data is NUL-terminated and static.
  return quillow::msg::internal_failure.data();
}
