#pragma once
// Error values. Every parser returns a result or one error value; nothing throws.
//
// An error is an ordered list of messages, each a text between a start and an end span. This
// system always makes errors of one message, and a parse stops at its first error.

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "syntax/check.h"
#include "syntax/token.h"

namespace quillow {

struct ErrorMessage {
  std::string text;
  Span start;
  Span end;
};

class Error {
 public:
  Error(Span span, std::string text) : messages_{ErrorMessage{std::move(text), span, span}} {}
  Error(Span start, Span end, std::string text)
      : messages_{ErrorMessage{std::move(text), start, end}} {}

  // The span of the error: its first message's start (compiler spans are never joined).
  Span span() const { return messages_.front().start; }
  const std::string& text() const { return messages_.front().text; }
  const std::vector<ErrorMessage>& messages() const { return messages_; }

 private:
  std::vector<ErrorMessage> messages_;
};

// A value or an error.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::move(value)) {}      // NOLINT: implicit on purpose
  Result(Error error) : v_(std::move(error)) {}  // NOLINT: implicit on purpose

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & {
    QUILLOW_CHECK(ok());
    return std::get<0>(v_);
  }
  const T& value() const& {
    QUILLOW_CHECK(ok());
    return std::get<0>(v_);
  }
  T&& value() && {
    QUILLOW_CHECK(ok());
    return std::get<0>(std::move(v_));
  }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const Error& error() const& {
    QUILLOW_CHECK(!ok());
    return std::get<1>(v_);
  }
  Error&& error() && {
    QUILLOW_CHECK(!ok());
    return std::get<1>(std::move(v_));
  }

 private:
  std::variant<T, Error> v_;
};

// For parsers that produce nothing but may fail.
struct Unit {};
using Status = Result<Unit>;
inline Status ok_status() {
  return Unit{};
}

// Returns the error of `expr` from the enclosing function when there is one.
#define QUILLOW_TRY(expr)                                                         \
  do {                                                                            \
    auto&& quillow_try_result_ = (expr);                                          \
    if (!quillow_try_result_.ok()) return std::move(quillow_try_result_).error(); \
  } while (0)

}  // namespace quillow
