#pragma once
// The flat token buffers of the C interface (bridge/abi.h), read into token streams and written
// back. Kept apart from the exported calls so that unit tests can drive every path, the guard
// included, without a compiler on the other side.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

#include "bridge/abi.h"
#include "syntax/error.h"
#include "syntax/token.h"

namespace quillow::bridge {

// Reads one borrowed buffer into a stream, interning its texts in the current `SymbolScope`.
// Every record is checked first (kind, flags, delimiter, text range, UTF-8, identifier and
// punctuation validity, group extents, span ids below `span_count`), so a malformed buffer is an
// error at the call site and never a read out of bounds. Nesting depth costs heap, not stack.
Result<TokenStream> decode_tokens(const QuillowTokens& in, uint32_t span_count);

// The trees of the input by span id, for writing output trees that are unchanged copies of them
// as QUILLOW_FLAG_REUSE records. A span id that more than one input tree carries names none.
class ReceivedTrees {
 public:
  ReceivedTrees(uint32_t span_count, std::initializer_list<TokenSlice> streams);
  // True when the tree at `t` (with its content) is the received tree of its span id.
  bool is_received(const Token* t) const;

 private:
  std::vector<const Token*> by_span_;
};

// Writes `tokens` as a newly allocated output for `quillow_free`; with `received`, unchanged
// input trees become QUILLOW_FLAG_REUSE records. Fails, allocating nothing, when a token could
// not be rebuilt by the compiler (an identifier that is not one, a punctuation character it
// does not know, a group that runs past its parent).
Result<QuillowOutput*> encode_tokens(TokenSlice tokens, const ReceivedTrees* received = nullptr);

// The lexical kind of a literal from its written text (`-1`, `b'a'`, `r#"x"#`, `1e3f64`), or
// none when the text does not start like a literal.
std::optional<LitKind> classify_literal(std::string_view text);

// True when `text` is an identifier the compiler accepts, with `raw` telling whether it was
// written with `r#` (which `_`, `self`, `Self`, `super` and `crate` cannot take). `$crate`, as
// the compiler hands it over, is one.
bool valid_identifier(std::string_view text, bool raw);

// The expansion behind the C interface, with the expansion function as a parameter so that tests
// can make it fail. Decodes both buffers inside one `SymbolScope`, runs `fn`, encodes its
// result. Any failure, malformed input or an exception thrown by `fn` alike, becomes one
// `::core::compile_error!` at the call site. Returns null only when even that cannot be
// allocated.
using ExpandFn = TokenStream (*)(TokenSlice args, TokenSlice item);
QuillowOutput* expand_guarded(const QuillowInput* input, ExpandFn fn) noexcept;

// Releases an output made by `encode_tokens` or `expand_guarded`.
void free_output(QuillowOutput* output) noexcept;

}  // namespace quillow::bridge
