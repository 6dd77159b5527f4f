#pragma once
// The properties the fuzz targets under fuzz/ check, shared with the regression tests so that a
// minimised input runs through exactly the checks that found it. Each check returns an empty
// string when every property holds and a description of the first broken one otherwise; a crash,
// a sanitizer report or a hang is a failure by itself.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "syntax/token.h"

namespace quillow::testing {

// Any bytes: the lexer returns tokens or an error, and printed tokens lex back to the same tokens.
std::string check_lex(std::string_view text);

// Text that lexes: the whole-file parse, the strict function parse and the lenient function parse
// return a value or an error; every tree prints back to its input tokens with their spans and
// its deep copy is structurally equal.
std::string check_parse(std::string_view text);

// The part of a fuzz input that holds the attribute's arguments and the part that holds the item:
// split at the first byte 0xFF, else at the first line that is exactly `---`, else no arguments.
struct ExpandInput {
  std::string_view args;
  std::string_view item;
};
ExpandInput split_expand_input(std::string_view data);

// Both parts lex: the expansion returns well-formed tokens that refer to known spans only and that
// the bridge can hand to the compiler. With `again`, the output is expanded once more (as the
// item, with the same arguments) and must be just as sound.
std::string check_expand(std::string_view data, bool again);

// Checks what every token stream handed to the compiler must satisfy: kinds, delimiters and
// literal kinds in range, every group inside its parent, every span below `span_count`.
std::string check_well_formed(TokenSlice tokens, size_t span_count);

// Bytes read as a flat buffer of the C interface (a small header, records, then the text blob):
// decoding gives an error or a well-formed stream that encodes and decodes back to itself, and
// the guarded expansion of the buffer always returns a compile-ready output. In a second mode
// the bytes are an expansion input as text, encoded the way the Rust side does, with one field
// of one record changed or none; unchanged, the guarded expansion equals the direct one.
std::string check_bridge(const uint8_t* data, size_t size);

}  // namespace quillow::testing
