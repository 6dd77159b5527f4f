#pragma once
// Verbosity levels: `level = "debug"`, `level = 2`, `level = Level::DEBUG`.

#include "syntax/error.h"
#include "syntax/parse_stream.h"
#include "syntax/token.h"

namespace quillow {

class Level {
 public:
  enum class Kind { Trace, Debug, Info, Warn, Error, Path };

  static Level trace() { return Level(Kind::Trace); }
  static Level debug() { return Level(Kind::Debug); }
  static Level info() { return Level(Kind::Info); }
  static Level warn() { return Level(Kind::Warn); }
  static Level error() { return Level(Kind::Error); }
  // One of the five named levels (not `Path`).
  static Level named(Kind k) { return Level(k); }
  // A level named by a path written by the user, kept as its tokens.
  static Level path(TokenStream tokens) {
    Level l(Kind::Path);
    l.path_ = std::move(tokens);
    return l;
  }

  Kind kind() const { return kind_; }
  const TokenStream& path_tokens() const { return path_; }

  // Appends `::quillow::Level::NAME` at the call site, or the path as written.
  void to_tokens(TokenStream& out) const;

 private:
  explicit Level(Kind k) : kind_(k) {}

  Kind kind_;
  TokenStream path_;
};

// Parses `level = VALUE` from a stream positioned at the keyword `level`.
Result<Level> parse_level(ParseStream& s);

}  // namespace quillow
