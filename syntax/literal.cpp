/*
 * Turns literal tokens into values and text back into string tokens. The decoders read the token's
 * source text: a string body is cut out of its quotes and passed to unescape_body, while an
 * integer is accumulated digit by digit. Both give none when no value can be formed. In the other
 * direction, make_string_literal interns what quote_string escapes.
 */
#include "syntax/literal.h"

#include "syntax/unescape.h"

namespace quillow {

std::optional<std::string> string_value(const Token& t) {
  if (!t.is_literal()) return std::nullopt;
  std::string_view text = t.symbol().text();
  std::string_view body;
  BodyMode mode;
  if (t.lit_kind() == LitKind::Str) {
    // A suffix would follow the closing quote, so a text that ends in one has none.
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') return std::nullopt;
    body = text.substr(1, text.size() - 2);
    mode = BodyMode::Str;
  } else if (t.lit_kind() == LitKind::StrRaw) {
    if (text.empty() || text.front() != 'r') return std::nullopt;
    size_t hashes = 0;
    while (1 + hashes < text.size() && text[1 + hashes] == '#') ++hashes;
    size_t open = 1 + hashes;  // the opening quote
    // The length test makes text[open] and text[close] valid and puts the closing quote after the
    // opening one. For r#"a"#, hashes is 1, open is 2, close is 6 - 1 - 1 = 4, and the body is the
    // character at index 3.
    if (text.size() < open + 2 + hashes || text[open] != '"') return std::nullopt;
    size_t close = text.size() - 1 - hashes;  // the closing quote, when nothing follows
    if (text[close] != '"' || close <= open) return std::nullopt;
    for (size_t i = close + 1; i < text.size(); ++i)
      if (text[i] != '#') return std::nullopt;
    body = text.substr(open + 1, close - open - 1);
    mode = BodyMode::RawStr;
  } else {
    return std::nullopt;
  }
  std::string value;
  value.reserve(body.size());
  if (!unescape_body(body, mode, &value, nullptr)) return std::nullopt;
  return value;
}

std::optional<uint64_t> integer_value(const Token& t) {
  if (!t.is_literal() || t.lit_kind() != LitKind::Integer) return std::nullopt;
  std::string_view text = t.symbol().text();
  unsigned base = 10;
  size_t i = 0;
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'o' || text[1] == 'b')) {
    base = text[1] == 'x' ? 16 : text[1] == 'o' ? 8 : 2;
    i = 2;
  }
  uint64_t value = 0;
  bool any_digit = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c == '_') continue;
    unsigned d;
    if (c >= '0' && c <= '9') {
      d = static_cast<unsigned>(c - '0');
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      d = static_cast<unsigned>(c - 'a' + 10);
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      d = static_cast<unsigned>(c - 'A' + 10);
    } else {
      break;  // the suffix, which does not change the value
    }
    // A decimal digit too large for the base rejects the literal instead of starting a suffix:
    // 0b12 gives none, 0b1u8 gives 1.
    if (d >= base) return std::nullopt;
    // Tested before multiplying, since uint64_t wraps silently. With value 1844674407370955161 in
    // base 10, the digit 5 gives exactly UINT64_MAX, while 6 is refused.
    if (value > (UINT64_MAX - d) / base) return std::nullopt;
    value = value * base + d;
    any_digit = true;
  }
  if (!any_digit) return std::nullopt;
  return value;
}

std::string quote_string(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  // Unsigned, so that UTF-8 bytes from 0x80 up do not compare below 0x20 and get escaped as
  // control characters.
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += "\\x";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += static_cast<char>(c);  // UTF-8 passes through unchanged
        }
    }
  }
  out += '"';
  return out;
}

Token make_string_literal(std::string_view text, Span span) {
  return Token::literal(LitKind::Str, intern(quote_string(text)), span);
}

}  // namespace quillow
