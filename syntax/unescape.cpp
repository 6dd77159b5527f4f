/*
 * Decodes the text between a literal's quotes, and in the other direction escapes text for debug
 * output. `unescape_body` runs a `BodyReader`, whose cursor `i_` moves over the body while `run`
 * passes each position to `escape` for a backslash in a mode that is not raw, and to `plain`
 * otherwise. Both append to the output, and the first fault stops the run with a byte range and a
 * message. `append_debug_escaped` shares no state with the reader; it copies runs of plain bytes
 * by table and decides on the rest one character at a time.
 */
#include "syntax/unescape.h"

#include <array>

#include "syntax/diagnostics.h"
#include "syntax/unicode_xid.h"

namespace quillow {
namespace {

bool is_raw(BodyMode m) {
  return m == BodyMode::RawStr || m == BodyMode::RawByteStr || m == BodyMode::RawCStr;
}
bool is_single(BodyMode m) {
  return m == BodyMode::Char || m == BodyMode::Byte;
}
bool is_bytes(BodyMode m) {
  return m == BodyMode::Byte || m == BodyMode::ByteStr || m == BodyMode::RawByteStr;
}
bool is_c(BodyMode m) {
  return m == BodyMode::CStr || m == BodyMode::RawCStr;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Walks one body. Each method returns false after recording the first fault.
class BodyReader {
 public:
  // `out` and `error` may each be null; without `out` the body is only checked. `s_` is a view, so
  // the text has to outlive the reader.
  BodyReader(std::string_view body, BodyMode mode, std::string* out, BodyError* error)
      : s_(body), mode_(mode), out_(out), error_(error) {}

  bool run() {
    // Counts characters, not bytes, so a two-byte UTF-8 character in `Char` mode is one unit.
    size_t units = 0;
    while (i_ < s_.size()) {
      bool produced = true;
      if (s_[i_] == '\\' && !is_raw(mode_)) {
        if (!escape(produced)) return false;
      } else if (!plain()) {
        return false;
      }
      // Faults of the literal as a whole are reported as an empty range at 0.
      if (produced && ++units > 1 && is_single(mode_))
        return fail(0, 0, std::string(msg::esc_more_than_one_char));
    }
    if (is_single(mode_) && units == 0) return fail(0, 0, std::string(msg::esc_empty_char));
    return true;
  }

 private:
  // Offsets count bytes from the start of the body and `hi` is exclusive. The result is false so
  // that callers can end with `return fail(...)`.
  bool fail(size_t lo, size_t hi, std::string text) {
    if (error_) *error_ = BodyError{static_cast<uint32_t>(lo), static_cast<uint32_t>(hi), text};
    return false;
  }

  void emit_byte(unsigned char b) {
    if (out_) *out_ += static_cast<char>(b);
  }
  void emit_char(char32_t c) {
    if (out_) append_utf8(*out_, c);
  }

  // One unescaped character.
  bool plain() {
    auto c = static_cast<unsigned char>(s_[i_]);
    if (c == '\r') {
      // CR LF becomes a single LF, in raw bodies too. A CR without an LF is a fault in every mode.
      if (i_ + 1 < s_.size() && s_[i_ + 1] == '\n' && !is_single(mode_)) {
        i_ += 2;
        emit_byte('\n');
        return true;
      }
      if (is_single(mode_)) return fail(i_, i_ + 1, must_escape("\\r"));
      return fail(i_, i_ + 1, std::string(msg::esc_bare_cr));
    }
    if (is_single(mode_)) {
      if (c == '\n') return fail(i_, i_ + 1, must_escape("\\n"));
      if (c == '\t') return fail(i_, i_ + 1, must_escape("\\t"));
      if (c == '\'') return fail(i_, i_ + 1, must_escape("'"));
    }
    if (c == 0 && is_c(mode_)) return fail(i_, i_ + 1, std::string(msg::esc_nul_in_c_string));
    if (c < 0x80) {
      ++i_;
      emit_byte(c);
      return true;
    }
    if (is_bytes(mode_)) {
      std::string_view m =
          mode_ == BodyMode::Byte ? msg::esc_non_ascii_in_byte : msg::esc_non_ascii_in_byte_string;
      return fail(i_, i_ + utf8_len(), std::string(m));
    }
    Utf8Char u = decode_utf8(s_.data() + i_, s_.data() + s_.size());
    if (u.len == 0) return fail(i_, i_ + 1, std::string(msg::lex_invalid_utf8));
    if (out_) out_->append(s_.data() + i_, u.len);
    i_ += u.len;
    return true;
  }

  // Falls back to 1 for bytes that do not decode, so an error range is not empty. The cursor must
  // be before the end.
  size_t utf8_len() const {
    Utf8Char u = decode_utf8(s_.data() + i_, s_.data() + s_.size());
    return u.len ? u.len : 1;
  }

  // `prefix`, the character at the cursor, and a closing backtick.
  std::string with_char(std::string_view prefix) const {
    std::string t(prefix);
    t.append(s_.substr(i_, utf8_len()));
    t += '`';
    return t;
  }

  static std::string must_escape(std::string_view what) {
    std::string t(msg::esc_must_be_escaped);
    t += what;
    t += '`';
    return t;
  }

  // A backslash escape; `produced` is false for a line continuation, which yields nothing.
  bool escape(bool& produced) {
    size_t start = i_;
    if (i_ + 1 >= s_.size()) return fail(start, start + 1, std::string(msg::esc_lone_backslash));
    char c = s_[i_ + 1];
    i_ += 2;
    switch (c) {
      case 'n':
        emit_byte('\n');
        return true;
      case 'r':
        emit_byte('\r');
        return true;
      case 't':
        emit_byte('\t');
        return true;
      case '\\':
        emit_byte('\\');
        return true;
      case '\'':
        emit_byte('\'');
        return true;
      case '"':
        emit_byte('"');
        return true;
      // Takes one digit only: in a string, `\01` gives a NUL byte followed by the character `1`.
      case '0':
        if (is_c(mode_)) return fail(start, i_, std::string(msg::esc_nul_in_c_string));
        emit_byte(0);
        return true;
      case 'x':
        return hex_escape(start);
      case 'u':
        return unicode_escape(start);
      case '\n':
      case '\r':
        // `Char` and `Byte` modes have no line continuation, so a line end is an unknown escape
        // there.
        if (is_single(mode_)) break;
        if (c == '\r' && (i_ >= s_.size() || s_[i_] != '\n')) break;  // a backslash and a bare CR
        // A line continuation skips the line end and the indentation that follows it.
        while (i_ < s_.size() &&
               (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r'))
          ++i_;
        produced = false;
        return true;
      default:
        break;
    }
    // The error points at the character after the backslash.
    i_ = start + 1;
    // Measured at the cursor, hence the step back: with the backslash at 4 and a two-byte
    // character after it, the range is 5 to 7.
    size_t len = utf8_len();
    std::string t(is_bytes(mode_) ? msg::esc_unknown_byte : msg::esc_unknown);
    if (c == '\r') {
      t += "\\r";
    } else if (c == '\n') {
      t += "\\n";
    } else {
      t.append(s_.substr(start + 1, len));
    }
    t += '`';
    return fail(start + 1, start + 1 + len, t);
  }

  bool hex_escape(size_t start) {
    // The body ends at the closing quote, so fewer than two characters left is too short.
    if (i_ + 2 > s_.size()) return fail(start, s_.size(), std::string(msg::esc_too_short_hex));
    int hi = hex_value(s_[i_]);
    int lo = hex_value(s_[i_ + 1]);
    if (hi < 0 || lo < 0) {
      i_ = hi < 0 ? i_ : i_ + 1;
      return fail(i_, i_ + utf8_len(), with_char(msg::esc_invalid_hex));
    }
    i_ += 2;
    int value = hi * 16 + lo;
    // Text modes hold UTF-8, where a lone byte above 0x7F is no character, so `\x7F` is their
    // largest; byte and C bodies go up to `\xFF`.
    if (value > 0x7F && !is_bytes(mode_) && !is_c(mode_))
      return fail(start, i_, std::string(msg::esc_out_of_range_hex));
    if (value == 0 && is_c(mode_)) return fail(start, i_, std::string(msg::esc_nul_in_c_string));
    emit_byte(static_cast<unsigned char>(value));
    return true;
  }

  bool unicode_escape(size_t start) {
    if (i_ >= s_.size() || s_[i_] != '{')
      return fail(start, i_, std::string(msg::esc_no_brace_unicode));
    ++i_;
    if (i_ < s_.size() && s_[i_] == '_')
      return fail(i_, i_ + 1, std::string(msg::esc_invalid_unicode_start));
    uint32_t value = 0;
    int digits = 0;
    while (true) {
      if (i_ >= s_.size()) return fail(start, i_, std::string(msg::esc_unclosed_unicode));
      char c = s_[i_];
      if (c == '}') break;
      if (c == '_') {
        ++i_;
        continue;
      }
      int d = hex_value(c);
      if (d < 0) {
        if (c == '"' || c == '\'') return fail(start, i_, std::string(msg::esc_unclosed_unicode));
        return fail(i_, i_ + utf8_len(), with_char(msg::esc_invalid_in_unicode));
      }
      // At most six digits keep `value` within 24 bits, so the multiplication below cannot
      // overflow.
      if (++digits > 6) {
        // Find the closing brace so the error covers the whole escape.
        size_t close = s_.find('}', i_);
        return fail(start, close == std::string_view::npos ? s_.size() : close + 1,
                    std::string(msg::esc_overlong_unicode));
      }
      value = value * 16 + static_cast<uint32_t>(d);
      ++i_;
    }
    ++i_;  // the closing brace
    if (digits == 0) return fail(start, i_, std::string(msg::esc_empty_unicode));
    // Tested after the whole escape is read, so a malformed one reports its own fault first.
    if (is_bytes(mode_)) return fail(start, i_, std::string(msg::esc_unicode_in_byte));
    // Six digits can reach 0xFFFFFF, so surrogates and values past the last code point, 0x10FFFF,
    // have to be refused before encoding.
    if ((value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)
      return fail(start, i_, std::string(msg::esc_invalid_unicode_value));
    if (value == 0 && is_c(mode_)) return fail(start, i_, std::string(msg::esc_nul_in_c_string));
    emit_char(value);
    return true;
  }

  std::string_view s_;
  BodyMode mode_;
  std::string* out_;
  BodyError* error_;
  size_t i_ = 0;
};

}  // namespace

// On failure `out` keeps what was decoded before the fault, so check the result before using it.
// `error` is written only on failure.
bool unescape_body(std::string_view body, BodyMode mode, std::string* out, BodyError* error) {
  return BodyReader(body, mode, out, error).run();
}

namespace {

// The bytes that a debug-formatted string writes as they are.
constexpr std::array<bool, 256> make_plain() {
  std::array<bool, 256> t{};
  // Control bytes and those from 0x7F up stay false, which ends the fast run and sends them to the
  // slower handling below.
  for (int c = 0x20; c < 0x7F; ++c) t[c] = c != '"' && c != '\\' && c != '\'';
  return t;
}
constexpr std::array<bool, 256> kPlain = make_plain();

}  // namespace

void append_debug_escaped(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    // Copy the run of printable ASCII other than quotes and backslash in one go.
    const char* run = p;
    while (p < end && kPlain[static_cast<unsigned char>(*p)]) ++p;
    if (p != run) out.append(run, static_cast<size_t>(p - run));
    if (p == end) break;
    auto b = static_cast<unsigned char>(*p);
    switch (b) {
      case '\t':
        out += "\\t";
        ++p;
        continue;
      case '\r':
        out += "\\r";
        ++p;
        continue;
      case '\n':
        out += "\\n";
        ++p;
        continue;
      case '\\':
        out += "\\\\";
        ++p;
        continue;
      case '"':
        out += "\\\"";
        ++p;
        continue;
      case '\'':
        out += "\\'";
        ++p;
        continue;
      case '\0':
        out += "\\0";
        ++p;
        continue;
      default:
        break;
    }
    if (b >= 0x20 && b < 0x7F) {
      out += static_cast<char>(b);
      ++p;
      continue;
    }
    Utf8Char u = decode_utf8(p, end);
    if (u.len == 0) u = Utf8Char{0xFFFD, 1};  // not reached for checked source text
    if (is_debug_escaped(u.c)) {
      out += "\\u{";
      bool started = false;
      // Writes the hex digits from the top, skipping leading zeros but not the last digit: 0x1B
      // gives `1b`, since shifts 20 to 8 yield 0, then come 1 and 11.
      for (int shift = 20; shift >= 0; shift -= 4) {
        unsigned digit = (u.c >> shift) & 15;
        if (digit == 0 && !started && shift > 0) continue;
        started = true;
        out += kHex[digit];
      }
      out += '}';
    } else {
      out.append(p, u.len);
    }
    // Steps over the full encoded length, so the trailing bytes of a character are not looked at
    // on their own.
    p += u.len;
  }
}

}  // namespace quillow
