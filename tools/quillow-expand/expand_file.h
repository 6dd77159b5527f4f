#pragma once
// Expands every function of a file that carries `#[instrument]`, `#[instrument(...)]` or
// `#[quillow::instrument(...)]`, wherever it stands: free functions, methods, functions in
// modules and in other functions' bodies.

#include <string>

#include "syntax/error.h"
#include "syntax/source_map.h"
#include "syntax/token.h"

namespace quillow {

struct ExpandOptions {
  // Report a function that the strict parser rejects as an error instead of taking the lenient
  // path.
  bool strict = false;
};

// The tokens of `file` with each annotated function replaced by its expansion. Fails only in
// strict mode. Errors at the call site are reported at the attribute's `#`, which the expansion
// otherwise gives the call-site span.
Result<TokenStream> expand_file(TokenSlice file, const ExpandOptions& options);

}  // namespace quillow

namespace quillow {

// Tokens as Rust text laid out for reading: a line break after `;` and around the content of
// brace groups, with indentation. It lexes back to the same tokens.
std::string pretty_print(TokenSlice tokens);

}  // namespace quillow
