#pragma once
// Checks of the core's own invariants. A failed check is a bug in this code, never in the user's
// input, and it must not take the compiler down: it throws, and the bridge's last-resort guard
// turns that into one compile error at the call site. Unlike `assert`, checks stay on in every
// build.

#include <stdexcept>

namespace quillow {

class InternalFailure : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// Throws an InternalFailure; out of line, so that the many checks inline only a call.
[[noreturn]] void internal_failure(const char* what);

}  // namespace quillow

#define QUILLOW_CHECK(cond)                                                           \
  do {                                                                                \
    if (!(cond)) ::quillow::internal_failure("check failed: " #cond " at " __FILE__); \
  } while (0)
