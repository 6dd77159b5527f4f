#pragma once
// Helpers for parser tests: lex Rust text, parse it, and describe trees compactly.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/error.h"
#include "syntax/source_map.h"
#include "syntax/token.h"
#include "syntax/tree/parse.h"
#include "syntax/tree/tree.h"

namespace quillow::testing {

// Lexed source text with its span table; the tokens must lex.
struct Source {
  SourceMap map;
  TokenStream tokens;
  explicit Source(std::string_view text);
};

// The tokens with every `$[ ... ]` turned into a none-delimited group holding `...` (what a
// declarative macro's captures arrive as), the spans kept.
TokenStream none_groups(TokenSlice tokens);

// The node kinds of a subtree as `Kind(Child Child ...)`, tokens left out, e.g.
// `ExprBinary(ExprPath(Path(PathSegment)) ExprLit)`.
std::string shape(NodeRef n);

// Every function item with a body under `root`, at any depth (methods, nested functions).
std::vector<NodeRef> functions_with_bodies(NodeRef root);

// "error: MESSAGE @ POINTED-TEXT" for an error value, with the source text its span covers.
std::string describe_error(const SourceMap& map, const Error& e);

// Checks the invariants every tree keeps, and returns a description of the first one broken
// (empty when all hold): printing gives back `input` with its spans; a deep copy is
// structurally equal and prints the same tokens; renumbering every span keeps the trees
// structurally equal.
std::string check_invariants(NodeRef root, TokenSlice input);

}  // namespace quillow::testing
