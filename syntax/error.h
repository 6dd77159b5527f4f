#pragma once
// Error values. Every parser returns a result or one error value; nothing throws.
//
// An error is an ordered list of messages, each a text between a start and an end span. This
// system always makes errors of one message, and a parse stops at its first error.

#include <new>
#include <string>
#include <type_traits>
#include <utility>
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
  Error(Span span, std::string text);
  Error(Span start, Span end, std::string text);

  // The span of the error: its first message's start (compiler spans are never joined).
  Span span() const { return messages_.front().start; }
  const std::string& text() const { return messages_.front().text; }
  const std::vector<ErrorMessage>& messages() const { return messages_; }

 private:
  std::vector<ErrorMessage> messages_;
};

// A value or an error: a union with a flag rather than a std::variant, which costs far more to
// compile, and every file instantiates this for several types.
template <class T>
class [[nodiscard]] Result {
 public:
  // Both implicit on purpose: a parser returns either.
  Result(T value) : ok_(true) { ::new (&value_) T(std::move(value)); }           // NOLINT
  Result(Error error) : ok_(false) { ::new (&error_) Error(std::move(error)); }  // NOLINT
  Result(const Result& other) : ok_(other.ok_) {
    if (ok_) {
      ::new (&value_) T(other.value_);
    } else {
      ::new (&error_) Error(other.error_);
    }
  }
  Result(Result&& other) noexcept(std::is_nothrow_move_constructible_v<T>) : ok_(other.ok_) {
    if (ok_) {
      ::new (&value_) T(std::move(other.value_));
    } else {
      ::new (&error_) Error(std::move(other.error_));
    }
  }
  Result& operator=(const Result& other) { return *this = Result(other); }
  Result& operator=(Result&& other) noexcept {
    static_assert(std::is_nothrow_move_constructible_v<T>, "the old value is gone before the move");
    if (this != &other) {
      destroy();
      ::new (this) Result(std::move(other));
    }
    return *this;
  }
  ~Result() { destroy(); }

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok(); }

  T& value() & {
    QUILLOW_CHECK(ok());
    return value_;
  }
  const T& value() const& {
    QUILLOW_CHECK(ok());
    return value_;
  }
  T&& value() && {
    QUILLOW_CHECK(ok());
    return std::move(value_);
  }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const Error& error() const& {
    QUILLOW_CHECK(!ok());
    return error_;
  }
  Error&& error() && {
    QUILLOW_CHECK(!ok());
    return std::move(error_);
  }

 private:
  void destroy() {
    if (ok_) {
      value_.~T();
    } else {
      error_.~Error();
    }
  }

  bool ok_;
  union {
    T value_;
    Error error_;
  };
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
