#pragma once
// Checking and decoding the bodies of quoted literals (the text between the quotes), shared by
// the lexer, which only checks, and the literal services, which decode.

#include <cstdint>
#include <string>
#include <string_view>

namespace quillow {

// How a literal body is read.
enum class BodyMode : uint8_t {
  Char,        // 'a': one character, escapes up to \x7F and \u{...}
  Byte,        // b'a': one ASCII character or escaped byte
  Str,         // "a"
  ByteStr,     // b"a": ASCII and byte escapes only
  CStr,        // c"a": like a string, bytes escapes allowed, no NUL
  RawStr,      // r"a": verbatim
  RawByteStr,  // br"a": verbatim ASCII
  RawCStr,     // cr"a": verbatim, no NUL
};

// The first fault in a body: its byte range within the body and the message. A fault of the
// literal as a whole (an empty character literal, or one of two characters) has lo == hi == 0.
struct BodyError {
  uint32_t lo = 0;
  uint32_t hi = 0;
  std::string text;
};

// Checks `body` as a literal body of the given mode and, when `out` is non-null, appends its
// decoded value (UTF-8 for characters, raw bytes for byte escapes). A CR LF pair counts as one
// LF, as the compiler normalises line ends before lexing. Returns false and fills `error` at the
// first fault. The body must be well-formed UTF-8 where it is not ASCII.
bool unescape_body(std::string_view body, BodyMode mode, std::string* out, BodyError* error);

// Appends `text` escaped the way a debug-formatted string is: quotes, backslash, \t \r \n \0 as
// backslash escapes, non-printable and combining characters as \u{hex}, everything else as is.
void append_debug_escaped(std::string& out, std::string_view text);

}  // namespace quillow
