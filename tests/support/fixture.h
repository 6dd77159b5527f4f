#pragma once
// A small fixture for parser tests: inputs are written as Rust text, and errors are asserted by
// their message and by the source text their span points at.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "syntax/error.h"
#include "syntax/source_map.h"
#include "syntax/token.h"

namespace quillow::testing {

// Where an error is expected: the `nth` (0-based) occurrence of `text` in the source it was lexed
// from, or the call site.
struct Place {
  std::string text;
  int nth = 0;
  bool call_site = false;
};
inline Place at(std::string_view text, int nth = 0) {
  return Place{std::string(text), nth, false};
}
inline Place call_site() {
  return Place{"", 0, true};
}

class Fixture {
 public:
  // Lexes `text` as a new source file. A lex error fails the current test and gives an empty
  // stream.
  TokenStream lex(std::string_view text);

  const SourceMap& map() const { return map_; }
  SourceMap& map() { return map_; }
  // The source text of `span`, or "<call site>".
  std::string text(Span span) const;
  // True when `span` covers the `nth` occurrence of `place.text` (or is the call site).
  ::testing::AssertionResult span_is(Span span, const Place& place) const;

  // One message, exactly `message`, starting and ending at `place`.
  ::testing::AssertionResult error_is(const Error& e, std::string_view message,
                                      const Place& place) const;
  template <class T>
  ::testing::AssertionResult error_is(const Result<T>& r, std::string_view message,
                                      const Place& place) const {
    if (r.ok()) return ::testing::AssertionFailure() << "succeeded, expected \"" << message << '"';
    return error_is(r.error(), message, place);
  }

 private:
  SourceMap map_;
};

}  // namespace quillow::testing
