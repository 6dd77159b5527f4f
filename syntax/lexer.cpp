#include "syntax/lexer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "syntax/check.h"
#include "syntax/diagnostics.h"
#include "syntax/unescape.h"
#include "syntax/unicode_xid.h"

namespace quillow {
namespace {

// Character classes of the ASCII range, looked up by byte. Bytes from 0x80 up have no class:
// they start a multi-byte character that the slow paths decode.
enum : uint8_t {
  kIdStart = 1,
  kIdContinue = 2,
  kDigit = 4,
  kPunct = 8,
  kSpace = 16,
};

constexpr std::array<uint8_t, 256> make_classes() {
  std::array<uint8_t, 256> t{};
  for (int c = 'a'; c <= 'z'; ++c) t[c] = kIdStart | kIdContinue;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = kIdStart | kIdContinue;
  for (int c = '0'; c <= '9'; ++c) t[c] = kIdContinue | kDigit;
  t['_'] = kIdStart | kIdContinue;
  for (char c : std::string_view("=<>!~+-*/%^&|@.,;:#$?'"))
    t[static_cast<unsigned char>(c)] = kPunct;
  for (char c : std::string_view(" \t\n\v\f\r")) t[static_cast<unsigned char>(c)] = kSpace;
  return t;
}
constexpr std::array<uint8_t, 256> kClass = make_classes();

inline bool has(unsigned char c, uint8_t bits) {
  return (kClass[c] & bits) != 0;
}

// Whitespace beyond ASCII (Pattern_White_Space).
bool is_unicode_space(char32_t c) {
  return c == 0x85 || c == 0x200E || c == 0x200F || c == 0x2028 || c == 0x2029;
}

// Names that a raw identifier may not take: they mean something as path segments, or nothing.
bool can_be_raw(std::string_view name) {
  for (Symbol s :
       {sym::kw_underscore, sym::kw_self, sym::kw_SelfType, sym::kw_super, sym::kw_crate})
    if (name == s.text()) return false;
  return true;
}

// True when the text has no byte sequence that is not UTF-8. Runs of ASCII are skipped eight
// bytes at a time.
bool valid_utf8(std::string_view s, size_t& bad) {
  const char* p = s.data();
  const char* end = p + s.size();
  while (p < end) {
    if (end - p >= 8) {
      uint64_t word;
      std::memcpy(&word, p, 8);
      if ((word & 0x8080808080808080ull) == 0) {
        p += 8;
        continue;
      }
    }
    if (static_cast<unsigned char>(*p) < 0x80) {
      ++p;
      continue;
    }
    Utf8Char u = decode_utf8(p, end);
    if (u.len == 0) {
      bad = static_cast<size_t>(p - s.data());
      return false;
    }
    p += u.len;
  }
  return true;
}

// A small direct-mapped cache in front of the symbol table: most identifiers of a file repeat,
// and finding them here costs one hash of a few bytes and one compare instead of a lookup in
// the much larger table.
class InternCache {
 public:
  // Sized to the input, so that lexing a short template clears only a small table.
  explicit InternCache(size_t input_size) {
    size_t size = 64;
    while (size < 16384 && size * 16 < input_size) size *= 2;
    entries_.resize(size);
    mask_ = size - 1;
  }

  Symbol intern(std::string_view text) {
    if (text.size() > 24) return quillow::intern(text);
    Entry& e = entries_[hash(text) & mask_];
    // An unused entry has no text, and the texts looked up here are never empty.
    if (e.text.size() == text.size() && std::memcmp(e.text.data(), text.data(), text.size()) == 0)
      return e.symbol;
    e.symbol = quillow::intern(text);
    e.text = e.symbol.text();  // stays valid while the symbol table keeps the symbol
    return e.symbol;
  }

 private:
  // The first and last eight bytes (overlapping below sixteen; all bytes below eight) and the
  // length, mixed by multiplication: identifiers differ mostly at their ends.
  static uint64_t hash(std::string_view t) {
    uint64_t a = 0, b = 0;
    if (t.size() >= 8) {
      std::memcpy(&a, t.data(), 8);
      std::memcpy(&b, t.data() + t.size() - 8, 8);
    } else {
      for (char c : t) a = (a << 8) | static_cast<unsigned char>(c);
    }
    uint64_t h = (a * 0x9E3779B97F4A7C15ull) ^ (b * 0xC2B2AE3D27D4EB4Full) ^ t.size();
    return h ^ (h >> 29);
  }

  struct Entry {
    std::string_view text;
    Symbol symbol;
  };
  std::vector<Entry> entries_;
  size_t mask_;
};

enum class Base : uint8_t { Binary = 2, Octal = 8, Decimal = 10, Hexadecimal = 16 };

class Lexer {
 public:
  Lexer(SourceMap& map, uint32_t file)
      : map_(map), file_(file), src_(map.file_text(file)), cache_(src_.size()) {
    n_ = static_cast<uint32_t>(src_.size());
    // The scanning loops rely on the NUL that ends a std::string's buffer.
    QUILLOW_CHECK(src_.data()[src_.size()] == '\0');
  }

  Result<TokenStream> run() {
    if (src_.size() > UINT32_MAX - 16)
      return Error(span(0, 0), std::string(msg::lex_source_too_large));
    size_t bad = 0;
    if (!valid_utf8(src_, bad))
      return Error(span(static_cast<uint32_t>(bad), static_cast<uint32_t>(bad + 1)),
                   std::string(msg::lex_invalid_utf8));
    tokens_.reserve(src_.size() / 5 + 16);
    if (!lex_all()) return std::move(*error_);
    TokenStream ts;
    ts.records_vector() = std::move(tokens_);
    return ts;
  }

 private:
  // ---- positions and characters -----------------------------------------------------------

  unsigned char at(uint32_t i) const { return i < n_ ? static_cast<unsigned char>(src_[i]) : 0; }
  // The byte at i <= n_, where n_ holds the NUL that ends the buffer: no bounds check needed.
  unsigned char byte(uint32_t i) const { return static_cast<unsigned char>(src_.data()[i]); }
  bool at_is(uint32_t i, char c) const { return i < n_ && src_[i] == c; }

  Utf8Char decode(uint32_t i) const {
    if (i >= n_) return {};
    return decode_utf8(src_.data() + i, src_.data() + n_);
  }

  // Length in bytes of the character at i (1 past the end, so that loops always advance).
  uint32_t char_len(uint32_t i) const {
    unsigned char b = at(i);
    if (b < 0x80) return 1;
    Utf8Char u = decode(i);
    return u.len ? u.len : 1;
  }

  // Byte length of the identifier-start character at i, or 0 when none starts there.
  uint32_t ident_start_len(uint32_t i) const {
    if (i >= n_) return 0;
    unsigned char b = at(i);
    if (b < 0x80) return has(b, kIdStart) ? 1 : 0;
    Utf8Char u = decode(i);
    return u.len && is_xid_start(u.c) ? u.len : 0;
  }

  // The end of the identifier characters from i on. The text is the buffer of a std::string,
  // so the byte at n_ exists and is NUL, which has no class: the ASCII loop needs no bounds
  // check.
  uint32_t ident_continue_end(uint32_t i, bool* non_ascii = nullptr) const {
    const auto* p = reinterpret_cast<const unsigned char*>(src_.data());
    while (i < n_) {
      while (has(p[i], kIdContinue)) ++i;
      if (p[i] < 0x80) break;
      Utf8Char u = decode(i);
      if (u.len == 0 || !is_xid_continue(u.c)) break;
      if (non_ascii) *non_ascii = true;
      i += u.len;
    }
    return i;
  }

  // Skips a literal suffix (an identifier) at i, if one starts there.
  uint32_t suffix_end(uint32_t i) const {
    uint32_t len = ident_start_len(i);
    return len ? ident_continue_end(i + len) : i;
  }

  std::string_view slice(uint32_t lo, uint32_t hi) const { return src_.substr(lo, hi - lo); }

  // ---- output -------------------------------------------------------------------------------

  Span span(uint32_t lo, uint32_t hi) { return map_.add(file_, lo, hi); }

  bool fail(uint32_t lo, uint32_t hi, std::string text) {
    if (hi > n_) hi = n_;
    if (lo > hi) lo = hi;
    error_.emplace(span(lo, hi), std::move(text));
    return false;
  }

  void emit(const Token& t) { tokens_.push_back(t); }

  // The symbol of an identifier: its text, in Normalization Form C when it is not ASCII.
  Symbol ident_symbol(std::string_view name, bool non_ascii = true) {
    if (non_ascii && to_nfc(name, scratch_)) return intern(scratch_);
    return cache_.intern(name);
  }

  // A punctuation character is joint when the next character in the source starts another
  // punctuation token: not a comment, and not a `'`, which always starts a lifetime or a
  // character literal.
  bool joint_at(uint32_t i) const {
    if (i >= n_) return false;
    unsigned char c = at(i);
    if (!has(c, kPunct) || c == '\'') return false;
    if (c == '/' && (at_is(i + 1, '/') || at_is(i + 1, '*'))) return false;
    return !dollar_crate_at(i);
  }

  // `$crate`, which the compiler hands to a macro as one identifier after a `macro_rules!`
  // expansion; reading it so lets tests and the expander write what a macro receives.
  bool dollar_crate_at(uint32_t i) const {
    return at_is(i, '$') && slice(i + 1, std::min(i + 6, n_)) == "crate" &&
           ident_continue_end(i + 6) == i + 6;
  }

  // Literal text as the compiler sees it: CR LF pairs are already single line feeds there.
  Symbol literal_symbol(uint32_t lo, uint32_t hi, bool has_cr) {
    std::string_view text = slice(lo, hi);
    if (!has_cr) return cache_.intern(text);
    scratch_.clear();
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
      scratch_ += text[i];
    }
    return intern(scratch_);
  }

  // Emits a literal whose suffix starts at `suffix`; a lone `_` is refused as a suffix.
  bool emit_literal(LitKind kind, uint32_t lo, uint32_t suffix, uint32_t hi, bool has_cr = false) {
    if (hi == suffix + 1 && src_[suffix] == '_')
      return fail(suffix, hi, std::string(msg::lex_underscore_suffix));
    emit(Token::literal(kind, literal_symbol(lo, hi, has_cr), span(lo, hi)));
    pos_ = hi;
    return true;
  }

  // ---- the main loop ------------------------------------------------------------------------

  bool lex_all() {
    skip_bom_and_shebang();
    while (true) {
      if (!skip_trivia()) return false;
      if (pos_ >= n_) break;
      unsigned char c = byte(pos_);
      bool ok;
      if (has(c, kIdStart)) {
        ok = lex_word();
      } else if (has(c, kDigit)) {
        ok = lex_number();
      } else {
        switch (c) {
          case '\'':
            ok = lex_quote();
            break;
          case '"':
            ok = lex_quoted(pos_, pos_ + 1, LitKind::Str);
            break;
          case '(':
            ok = open_group(Delimiter::Parenthesis);
            break;
          case '[':
            ok = open_group(Delimiter::Bracket);
            break;
          case '{':
            ok = open_group(Delimiter::Brace);
            break;
          case ')':
            ok = close_group(Delimiter::Parenthesis, ')');
            break;
          case ']':
            ok = close_group(Delimiter::Bracket, ']');
            break;
          case '}':
            ok = close_group(Delimiter::Brace, '}');
            break;
          default:
            if (dollar_crate_at(pos_)) {
              emit(Token::ident(sym::kw_dollar_crate, span(pos_, pos_ + 6)));
              pos_ += 6;
              ok = true;
            } else if (has(c, kPunct)) {
              emit(Token::punct(static_cast<char>(c),
                                joint_at(pos_ + 1) ? Spacing::Joint : Spacing::Alone,
                                span(pos_, pos_ + 1)));
              ++pos_;
              ok = true;
            } else if (c >= 0x80 && ident_start_len(pos_)) {
              ok = lex_word();
            } else {
              ok = unknown_character();
            }
        }
      }
      if (!ok) return false;
    }
    if (!stack_.empty()) {
      uint32_t lo = stack_.back().lo;
      return fail(lo, lo + 1, std::string(msg::lex_unclosed_delimiter));
    }
    return true;
  }

  // The character is named as printable ASCII, or else as an escape (`\u{a7}`), so that a
  // look-alike of an ASCII character is told apart from it.
  bool unknown_character() {
    uint32_t len = char_len(pos_);
    std::string text(msg::lex_unknown_start_of_token);
    Utf8Char u = decode(pos_);
    if (u.c >= 0x20 && u.c < 0x7F) {
      text += static_cast<char>(u.c);
    } else {
      static constexpr char kHex[] = "0123456789abcdef";
      text += "\\u{";
      bool started = false;
      for (int shift = 20; shift >= 0; shift -= 4) {
        unsigned digit = (u.c >> shift) & 15;
        if (digit == 0 && !started && shift > 0) continue;
        started = true;
        text += kHex[digit];
      }
      text += '}';
    }
    return fail(pos_, pos_ + len, std::move(text));
  }

  // A byte order mark, then a `#!` line that does not begin an inner attribute, are skipped.
  void skip_bom_and_shebang() {
    if (n_ >= 3 && src_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
    if (!at_is(pos_, '#') || !at_is(pos_ + 1, '!')) return;
    uint32_t i = pos_ + 2;
    // Whitespace and ordinary comments may stand between `#!` and the `[` of an attribute.
    while (i < n_) {
      unsigned char c = at(i);
      if (has(c, kSpace)) {
        ++i;
      } else if (c >= 0x80 && is_unicode_space(decode(i).c)) {
        i += char_len(i);
      } else if (c == '/' && at_is(i + 1, '/') && !is_line_doc(i)) {
        while (i < n_ && at(i) != '\n') ++i;
      } else if (c == '/' && at_is(i + 1, '*') && !is_block_doc(i)) {
        i = block_comment_end(i).value_or(n_);
      } else {
        break;
      }
    }
    if (at_is(i, '[')) return;
    const void* nl = std::memchr(src_.data() + pos_, '\n', n_ - pos_);
    pos_ = nl ? static_cast<uint32_t>(static_cast<const char*>(nl) - src_.data()) : n_;
  }

  // ---- whitespace and comments --------------------------------------------------------------

  bool is_line_doc(uint32_t i) const {
    // `///` but not `////`, or `//!`.
    return at_is(i + 2, '!') || (at_is(i + 2, '/') && !at_is(i + 3, '/'));
  }
  bool is_block_doc(uint32_t i) const {
    // `/*!`, or `/**` not followed by `*` or `/` (`/***` and `/**/` are ordinary).
    return at_is(i + 2, '!') || (at_is(i + 2, '*') && !at_is(i + 3, '*') && !at_is(i + 3, '/'));
  }

  // The end of the block comment starting at i (just past its `*/`), or none if unterminated.
  std::optional<uint32_t> block_comment_end(uint32_t i) const {
    uint32_t depth = 1;
    i += 2;
    while (i < n_) {
      char c = src_[i];
      if (c == '/' && at_is(i + 1, '*')) {
        ++depth;
        i += 2;
      } else if (c == '*' && at_is(i + 1, '/')) {
        i += 2;
        if (--depth == 0) return i;
      } else {
        ++i;
      }
    }
    return std::nullopt;
  }

  bool skip_trivia() {
    while (pos_ < n_) {
      unsigned char c = byte(pos_);
      if (has(c, kSpace)) {
        // Runs of indentation are common; the NUL after the text ends the run.
        do ++pos_;
        while (has(byte(pos_), kSpace));
      } else if (c == '/' && at_is(pos_ + 1, '/')) {
        if (!line_comment()) return false;
      } else if (c == '/' && at_is(pos_ + 1, '*')) {
        if (!block_comment()) return false;
      } else if (c >= 0x80 && is_unicode_space(decode(pos_).c)) {
        pos_ += char_len(pos_);
      } else {
        break;
      }
    }
    return true;
  }

  bool line_comment() {
    uint32_t start = pos_;
    const void* nl = std::memchr(src_.data() + pos_, '\n', n_ - pos_);
    uint32_t end = nl ? static_cast<uint32_t>(static_cast<const char*>(nl) - src_.data()) : n_;
    pos_ = end;
    if (!is_line_doc(start)) return true;
    // The line end is LF, or CR LF, whose CR the compiler never sees.
    if (end > start + 3 && src_[end - 1] == '\r') --end;
    return doc_comment(start, end, start + 3, end, at_is(start + 2, '!'));
  }

  bool block_comment() {
    uint32_t start = pos_;
    std::optional<uint32_t> end = block_comment_end(start);
    bool doc = is_block_doc(start);
    if (!end) {
      return fail(start, start + 2,
                  std::string(doc ? msg::lex_unterminated_block_doc_comment
                                  : msg::lex_unterminated_block_comment));
    }
    pos_ = *end;
    if (!doc) return true;
    return doc_comment(start, *end, start + 3, *end - 2, at_is(start + 2, '!'));
  }

  // A doc comment becomes `#[doc = "text"]` (with `!` after `#` for an inner one), every
  // token at the comment's span, the text escaped as a debug-formatted string.
  bool doc_comment(uint32_t lo, uint32_t hi, uint32_t text_lo, uint32_t text_hi, bool inner) {
    std::string_view text = slice(text_lo, text_hi);
    scratch_.assign(1, '"');
    if (text.find('\r') == std::string_view::npos) {
      append_debug_escaped(scratch_, text);
    } else {
      // CR LF reads as LF; any other CR is refused.
      std::string normal;
      for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
          normal += text[i];
        } else if (i + 1 >= text.size() || text[i + 1] != '\n') {
          uint32_t at_cr = text_lo + static_cast<uint32_t>(i);
          return fail(at_cr, at_cr + 1, std::string(msg::lex_bare_cr_in_doc_comment));
        }
      }
      append_debug_escaped(scratch_, normal);
    }
    scratch_ += '"';
    Symbol value = intern(scratch_);
    Span s = span(lo, hi);
    emit(Token::punct('#', Spacing::Alone, s));
    if (inner) emit(Token::punct('!', Spacing::Alone, s));
    Token group;
    group.kind = TokenKind::Group;
    group.sub = static_cast<uint8_t>(Delimiter::Bracket);
    group.value = 3;
    group.span = group.open = group.close = s;
    emit(group);
    emit(Token::ident(sym::doc, s));
    emit(Token::punct('=', Spacing::Alone, s));
    emit(Token::literal(LitKind::Str, value, s));
    return true;
  }

  // ---- groups -------------------------------------------------------------------------------

  struct Open {
    uint32_t index;  // of the group record
    uint32_t lo;     // of the opening delimiter
    Delimiter delimiter;
    Span open;
  };

  bool open_group(Delimiter d) {
    Token g;
    g.kind = TokenKind::Group;
    g.sub = static_cast<uint8_t>(d);
    Span open = span(pos_, pos_ + 1);
    stack_.push_back(Open{static_cast<uint32_t>(tokens_.size()), pos_, d, open});
    emit(g);
    ++pos_;
    return true;
  }

  bool close_group(Delimiter d, char c) {
    if (stack_.empty()) {
      std::string text(msg::lex_unexpected_closing_delimiter);
      text += c;
      text += '`';
      return fail(pos_, pos_ + 1, std::move(text));
    }
    Open o = stack_.back();
    if (o.delimiter != d) {
      std::string text(msg::lex_mismatched_closing_delimiter);
      text += c;
      text += '`';
      return fail(pos_, pos_ + 1, std::move(text));
    }
    stack_.pop_back();
    Token& g = tokens_[o.index];
    g.value = static_cast<uint32_t>(tokens_.size() - o.index - 1);
    g.open = o.open;
    g.close = span(pos_, pos_ + 1);
    g.span = span(o.lo, pos_ + 1);
    ++pos_;
    return true;
  }

  // ---- identifiers and prefixed literals ----------------------------------------------------

  // An identifier, a raw identifier, or a literal with a letter prefix (b'', b"", br"", c"",
  // cr"", r"").
  bool lex_word() {
    uint32_t start = pos_;
    char c = static_cast<char>(byte(start));
    char c1 = static_cast<char>(byte(start + 1));
    if (c == 'r') {
      if (c1 == '#' && ident_start_len(start + 2)) return raw_identifier();
      if (c1 == '#' || c1 == '"') return lex_raw(start, start + 1, LitKind::StrRaw);
    } else if (c == 'b') {
      if (c1 == '\'') return lex_char(start, start + 2, LitKind::Byte);
      if (c1 == '"') return lex_quoted(start, start + 2, LitKind::ByteStr);
      if (c1 == 'r' && (at_is(start + 2, '"') || at_is(start + 2, '#')))
        return lex_raw(start, start + 2, LitKind::ByteStrRaw);
    } else if (c == 'c') {
      if (c1 == '"') return lex_quoted(start, start + 2, LitKind::CStr);
      if (c1 == 'r' && (at_is(start + 2, '"') || at_is(start + 2, '#')))
        return lex_raw(start, start + 2, LitKind::CStrRaw);
    }
    bool non_ascii = byte(start) >= 0x80;
    uint32_t end = ident_continue_end(start + ident_start_len(start), &non_ascii);
    // Since the 2021 edition an identifier directly followed by a quote or `#` is a reserved
    // prefix.
    if (at_is(end, '#') || at_is(end, '"') || at_is(end, '\'')) {
      std::string text(msg::lex_unknown_prefix);
      text += slice(start, end);
      text += msg::lex_unknown_prefix_end;
      return fail(start, end, std::move(text));
    }
    emit(Token::ident(ident_symbol(slice(start, end), non_ascii), span(start, end)));
    pos_ = end;
    return true;
  }

  bool raw_identifier() {
    uint32_t start = pos_;
    uint32_t end = ident_continue_end(start + 2 + ident_start_len(start + 2));
    std::string_view name = slice(start + 2, end);
    if (!can_be_raw(name)) {
      std::string text("`");
      text += name;
      text += msg::lex_cannot_be_raw_identifier;
      return fail(start, end, std::move(text));
    }
    emit(Token::ident(ident_symbol(name), span(start, end), /*raw=*/true));
    pos_ = end;
    return true;
  }

  // ---- quoted literals ----------------------------------------------------------------------

  static BodyMode body_mode(LitKind k) {
    switch (k) {
      case LitKind::Char:
        return BodyMode::Char;
      case LitKind::Byte:
        return BodyMode::Byte;
      case LitKind::Str:
        return BodyMode::Str;
      case LitKind::ByteStr:
        return BodyMode::ByteStr;
      case LitKind::CStr:
        return BodyMode::CStr;
      case LitKind::StrRaw:
        return BodyMode::RawStr;
      case LitKind::ByteStrRaw:
        return BodyMode::RawByteStr;
      case LitKind::CStrRaw:
        return BodyMode::RawCStr;
      default:
        return BodyMode::Str;
    }
  }

  // Checks the body [lo, hi) of the literal that spans [start, end).
  bool check_body(LitKind kind, uint32_t lo, uint32_t hi, uint32_t start, uint32_t end) {
    BodyError e;
    if (unescape_body(slice(lo, hi), body_mode(kind), nullptr, &e)) return true;
    if (e.lo == 0 && e.hi == 0) return fail(start, end, std::move(e.text));
    return fail(lo + e.lo, lo + e.hi, std::move(e.text));
  }

  // `"..."`, `b"..."`, `c"..."`: `open` is the index just past the opening quote.
  bool lex_quoted(uint32_t start, uint32_t open, LitKind kind) {
    uint32_t i = open;
    bool special = false;  // a backslash, CR, NUL or non-ASCII byte: the body needs a check
    while (true) {
      if (i >= n_) {
        std::string_view m = kind == LitKind::Str       ? msg::lex_unterminated_string
                             : kind == LitKind::ByteStr ? msg::lex_unterminated_byte_string
                                                        : msg::lex_unterminated_c_string;
        return fail(start, open, std::string(m));
      }
      auto c = static_cast<unsigned char>(src_[i]);
      if (c == '"') break;
      if (c == '\\') {
        special = true;
        i += (at_is(i + 1, '\\') || at_is(i + 1, '"')) ? 2 : 1;
        continue;
      }
      if (c == '\r' || c == 0 || c >= 0x80) special = true;
      ++i;
    }
    uint32_t close = i;
    if (special && !check_body(kind, open, close, start, close + 1)) return false;
    bool has_cr = special && slice(open, close).find('\r') != std::string_view::npos;
    return emit_literal(kind, start, close + 1, suffix_end(close + 1), has_cr);
  }

  // `r#"..."#` and its byte and C forms: `hashes` is the index of the first `#` or the quote.
  bool lex_raw(uint32_t start, uint32_t hashes, LitKind kind) {
    uint32_t i = hashes;
    while (at_is(i, '#')) ++i;
    uint32_t count = i - hashes;
    if (!at_is(i, '"')) {
      if (i >= n_) return fail(start, i, std::string(msg::lex_unterminated_raw_string));
      std::string text(msg::lex_raw_string_bad_delimiter);
      uint32_t len = char_len(i);
      text += slice(i, i + len);
      return fail(start, i + len, std::move(text));
    }
    if (count > 255) return fail(start, i, std::string(msg::lex_raw_string_too_many_hashes));
    uint32_t open = i + 1;
    uint32_t j = open;
    while (true) {
      const void* q = j < n_ ? std::memchr(src_.data() + j, '"', n_ - j) : nullptr;
      if (!q) return fail(start, open, std::string(msg::lex_unterminated_raw_string));
      j = static_cast<uint32_t>(static_cast<const char*>(q) - src_.data());
      uint32_t k = j + 1;
      while (k - j - 1 < count && at_is(k, '#')) ++k;
      if (k - j - 1 == count) break;
      j = k;
    }
    uint32_t close = j;
    std::string_view body = slice(open, close);
    bool special = false;
    for (unsigned char c : body)
      if (c == '\r' || c == 0 || c >= 0x80) {
        special = true;
        break;
      }
    if (special && !check_body(kind, open, close, start, close + 1 + count)) return false;
    bool has_cr = special && body.find('\r') != std::string_view::npos;
    return emit_literal(kind, start, close + 1 + count, suffix_end(close + 1 + count), has_cr);
  }

  // The body of a character or byte literal from `i` (just past the opening quote): the index
  // of its closing quote, or none when the literal is not terminated. Stops early at a line end
  // or a `/`, so that an unterminated quote does not swallow the rest of the file.
  std::optional<uint32_t> single_quoted_close(uint32_t i) const {
    if (i < n_ && at(i) != '\\' && at_is(i + char_len(i), '\'')) return i + char_len(i);
    while (i < n_) {
      unsigned char c = at(i);
      if (c == '\'') return i;
      if (c == '/') break;
      if (c == '\n' && !at_is(i + 1, '\'')) break;
      if (c == '\\') {
        i += 1 + (i + 1 < n_ ? char_len(i + 1) : 1);
      } else {
        i += char_len(i);
      }
    }
    return std::nullopt;
  }

  // `'a'` or `b'a'`: `open` is the index just past the opening quote.
  bool lex_char(uint32_t start, uint32_t open, LitKind kind) {
    std::optional<uint32_t> close = single_quoted_close(open);
    if (!close) {
      return fail(start, open,
                  std::string(kind == LitKind::Byte ? msg::lex_unterminated_byte
                                                    : msg::lex_unterminated_char));
    }
    return finish_char(start, open, *close, kind);
  }

  bool finish_char(uint32_t start, uint32_t open, uint32_t close, LitKind kind) {
    if (!check_body(kind, open, close, start, close + 1)) return false;
    return emit_literal(kind, start, close + 1, suffix_end(close + 1));
  }

  // A `'` starts a character literal or a lifetime, told apart the way the compiler does: a
  // lifetime is `'` and an identifier (or a number, to report it) not followed by a `'`.
  bool lex_quote() {
    uint32_t start = pos_;
    uint32_t first = start + 1;
    uint32_t first_len = char_len(first);
    bool digit = first < n_ && has(at(first), kDigit);
    bool can_be_lifetime =
        first < n_ && !at_is(first + first_len, '\'') && (ident_start_len(first) || digit);
    if (!can_be_lifetime) return lex_char(start, first, LitKind::Char);
    if (at(first) == 'r' && at_is(first + 1, '#') && ident_start_len(first + 2)) {
      uint32_t end = ident_continue_end(first + 2 + ident_start_len(first + 2));
      std::string_view name = slice(first + 2, end);
      if (!can_be_raw(name)) {
        std::string text("`'");
        text += name;
        text += msg::lex_cannot_be_raw_lifetime;
        return fail(start, end, std::move(text));
      }
      emit_lifetime(start, end, ident_symbol(name), /*raw=*/true);
      return true;
    }
    uint32_t end = ident_continue_end(first + first_len);
    if (at_is(end, '\'')) return finish_char(start, first, end, LitKind::Char);
    if (at_is(end, '#') && !digit) {
      std::string text(msg::lex_unknown_prefix);
      text += slice(start, end);
      text += msg::lex_unknown_prefix_end;
      return fail(start, end, std::move(text));
    }
    if (digit) return fail(start, end, std::string(msg::lex_lifetime_starts_with_number));
    emit_lifetime(start, end, ident_symbol(slice(first, end)), /*raw=*/false);
    return true;
  }

  // A lifetime is handed to macros as a joint `'` and an identifier, both at its span.
  void emit_lifetime(uint32_t lo, uint32_t hi, Symbol name, bool raw) {
    Span s = span(lo, hi);
    emit(Token::punct('\'', Spacing::Joint, s));
    emit(Token::ident(name, s, raw));
    pos_ = hi;
  }

  // ---- numbers ------------------------------------------------------------------------------

  // Digits and `_` from i on; `any_digit` tells whether at least one digit was among them.
  uint32_t digits_end(uint32_t i, bool hex, bool& any_digit) const {
    any_digit = false;
    while (i < n_) {
      unsigned char c = at(i);
      if (c == '_') {
        ++i;
      } else if (has(c, kDigit) || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))) {
        any_digit = true;
        ++i;
      } else {
        break;
      }
    }
    return i;
  }

  // After `e` or `E`: an optional sign and digits.
  uint32_t exponent_end(uint32_t i, bool& any_digit) const {
    if (at_is(i, '+') || at_is(i, '-')) ++i;
    return digits_end(i, false, any_digit);
  }

  bool lex_number() {
    uint32_t start = pos_;
    uint32_t i = start + 1;
    Base base = Base::Decimal;
    bool any = true;
    bool empty_int = false;
    if (at(start) == '0') {
      char c = static_cast<char>(at(i));
      if (c == 'b' || c == 'o' || c == 'x') {
        base = c == 'b' ? Base::Binary : c == 'o' ? Base::Octal : Base::Hexadecimal;
        i = digits_end(i + 1, base == Base::Hexadecimal, any);
        empty_int = !any;
      } else {
        i = digits_end(i, false, any);
      }
    } else {
      i = digits_end(i, false, any);
    }
    uint32_t digits_lo = base == Base::Decimal ? start : start + 2;
    uint32_t digits_hi = i;
    bool is_float = false;
    bool empty_exponent = false;
    if (!empty_int) {
      unsigned char c = at(i);
      if (c == '.' && !at_is(i + 1, '.') && !ident_start_len(i + 1)) {
        is_float = true;
        ++i;
        if (i < n_ && has(at(i), kDigit)) {
          i = digits_end(i, false, any);
          if (at_is(i, 'e') || at_is(i, 'E')) {
            i = exponent_end(i + 1, any);
            empty_exponent = !any;
          }
        }
      } else if (c == 'e' || c == 'E') {
        is_float = true;
        i = exponent_end(i + 1, any);
        empty_exponent = !any;
      }
    }
    uint32_t suffix_lo = i;
    uint32_t end = suffix_end(i);
    pos_ = end;
    if (empty_int) return fail(start, end, std::string(msg::lex_no_digits));
    if (is_float && base != Base::Decimal) {
      std::string_view m = base == Base::Binary  ? msg::lex_binary_float
                           : base == Base::Octal ? msg::lex_octal_float
                                                 : msg::lex_hexadecimal_float;
      return fail(start, end, std::string(m));
    }
    if (empty_exponent) return fail(start, end, std::string(msg::lex_empty_exponent));
    if (base == Base::Binary || base == Base::Octal) {
      char limit = base == Base::Binary ? '1' : '7';
      for (uint32_t d = digits_lo; d < digits_hi; ++d) {
        char c = src_[d];
        if (c != '_' && c > limit) {
          std::string text(msg::lex_invalid_digit);
          text += base == Base::Binary ? "2" : "8";
          text += msg::lex_invalid_digit_end;
          return fail(d, d + 1, std::move(text));
        }
      }
    }
    // An integer with a float type as its suffix (`1f64`) is a float.
    std::string_view suffix = slice(suffix_lo, end);
    if (!is_float && base == Base::Decimal &&
        (suffix == "f32" || suffix == "f64" || suffix == "f16" || suffix == "f128"))
      is_float = true;
    return emit_literal(is_float ? LitKind::Float : LitKind::Integer, start, suffix_lo, end);
  }

  SourceMap& map_;
  uint32_t file_;
  std::string_view src_;
  uint32_t n_ = 0;
  uint32_t pos_ = 0;
  std::vector<Token> tokens_;
  std::vector<Open> stack_;
  std::string scratch_;
  std::optional<Error> error_;
  InternCache cache_;
};

}  // namespace

Result<TokenStream> lex(SourceMap& map, std::string name, std::string text) {
  uint32_t file = map.add_file(std::move(name), std::move(text));
  return Lexer(map, file).run();
}

}  // namespace quillow
