#pragma once
// Token trees, stored flat.
//
// A token stream is one preorder array of fixed-size `Token` records. A group record is followed
// by the records of its content; its `value` says how many records that content spans, so the
// next sibling of the group at index i is at i + 1 + value. Copying a stream is copying an
// array, and a group's content is a contiguous slice.
//
// A span is an index into the span table of the current expansion: the bridge fills that table
// from the compiler's spans, the lexer from byte ranges of a source text. Index 0 is the call
// site.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/symbol.h"

namespace quillow {

struct Span {
  uint32_t id = 0;
  static constexpr Span call_site() { return Span{0}; }
  friend bool operator==(Span a, Span b) { return a.id == b.id; }
  friend bool operator!=(Span a, Span b) { return a.id != b.id; }
};

enum class TokenKind : uint8_t { Ident, Punct, Literal, Group };
enum class Delimiter : uint8_t { Parenthesis, Brace, Bracket, None };
enum class Spacing : uint8_t { Alone, Joint };

// The lexical kind of a literal, as written.
enum class LitKind : uint8_t {
  Byte,        // b'a'
  Char,        // 'a'
  Integer,     // 1, 0x1f, 1_000u32
  Float,       // 1.0, 1e3, 2f32
  Str,         // "a"
  StrRaw,      // r#"a"#
  ByteStr,     // b"a"
  ByteStrRaw,  // br"a"
  CStr,        // c"a"
  CStrRaw,     // cr"a"
};

struct Token {
  static constexpr uint8_t kJoint = 1;     // Punct: joined to the next punctuation
  static constexpr uint8_t kRawIdent = 2;  // Ident: written r#name
  // Group: received without its content, which the caller kept (a function body it withheld).
  static constexpr uint8_t kWithheld = 4;

  TokenKind kind = TokenKind::Punct;
  uint8_t flags = 0;
  uint8_t sub = 0;  // Delimiter of a group, LitKind of a literal
  uint8_t reserved = 0;
  // Ident: the name without r#. Literal: the whole written text. Punct: the character.
  // Group: the number of records of its content.
  uint32_t value = 0;
  Span span;   // the whole token; for a group, the whole group
  Span open;   // a group's opening delimiter; the token's own span otherwise
  Span close;  // a group's closing delimiter; the token's own span otherwise

  bool is_ident() const { return kind == TokenKind::Ident; }
  bool is_punct() const { return kind == TokenKind::Punct; }
  bool is_literal() const { return kind == TokenKind::Literal; }
  bool is_group() const { return kind == TokenKind::Group; }

  bool is_ident(Symbol s) const { return is_ident() && value == s.id && !is_raw(); }
  bool is_punct(char c) const { return is_punct() && value == static_cast<unsigned char>(c); }
  bool is_group(Delimiter d) const { return is_group() && delimiter() == d; }

  Symbol symbol() const { return Symbol{value}; }  // Ident and Literal
  bool is_raw() const { return (flags & kRawIdent) != 0; }
  bool is_withheld() const { return (flags & kWithheld) != 0; }
  char punct() const { return static_cast<char>(value); }
  Spacing spacing() const { return (flags & kJoint) ? Spacing::Joint : Spacing::Alone; }
  Delimiter delimiter() const { return static_cast<Delimiter>(sub); }
  LitKind lit_kind() const { return static_cast<LitKind>(sub); }
  // Number of records this tree occupies, itself included.
  uint32_t extent() const { return is_group() ? value + 1 : 1; }

  // Identifiers are equal when their printed text is (`r#type` differs from `type`).
  bool same_ident(const Token& o) const {
    return is_ident() && o.is_ident() && value == o.value && is_raw() == o.is_raw();
  }

  static Token ident(Symbol name, Span span, bool raw = false);
  static Token punct(char c, Spacing spacing, Span span);
  static Token literal(LitKind kind, Symbol text, Span span);
};
static_assert(sizeof(Token) == 20, "tokens are meant to stay small");

// A read-only run of sibling token trees (with their contents), e.g. a group's content.
class TokenSlice {
 public:
  TokenSlice() = default;
  TokenSlice(const Token* begin, const Token* end) : begin_(begin), end_(end) {}

  // Iterates the top-level trees only, skipping over group contents.
  class iterator {
   public:
    explicit iterator(const Token* at) : at_(at) {}
    const Token& operator*() const { return *at_; }
    const Token* operator->() const { return at_; }
    iterator& operator++() {
      at_ += at_->extent();
      return *this;
    }
    friend bool operator==(iterator a, iterator b) { return a.at_ == b.at_; }
    friend bool operator!=(iterator a, iterator b) { return a.at_ != b.at_; }
    const Token* ptr() const { return at_; }

   private:
    const Token* at_;
  };

  iterator begin() const { return iterator(begin_); }
  iterator end() const { return iterator(end_); }
  bool empty() const { return begin_ == end_; }
  // Number of records, group contents included.
  size_t records() const { return static_cast<size_t>(end_ - begin_); }
  const Token* data() const { return begin_; }
  const Token* data_end() const { return end_; }

  // The content of the group `g`, which must point into this slice or another live stream.
  static TokenSlice content(const Token* g) { return TokenSlice(g + 1, g + 1 + g->value); }
  // The single tree starting at `t`.
  static TokenSlice tree(const Token* t) { return TokenSlice(t, t + t->extent()); }

 private:
  const Token* begin_ = nullptr;
  const Token* end_ = nullptr;
};

// An owned token stream.
class TokenStream {
 public:
  TokenStream() = default;
  explicit TokenStream(TokenSlice s) : tokens_(s.data(), s.data_end()) {}

  TokenSlice slice() const { return TokenSlice(tokens_.data(), tokens_.data() + tokens_.size()); }
  operator TokenSlice() const { return slice(); }
  TokenSlice::iterator begin() const { return slice().begin(); }
  TokenSlice::iterator end() const { return slice().end(); }
  bool empty() const { return tokens_.empty(); }
  size_t records() const { return tokens_.size(); }
  const std::vector<Token>& records_vector() const { return tokens_; }
  std::vector<Token>& records_vector() { return tokens_; }

  // Builders. Each returns *this so that calls chain.
  TokenStream& push(const Token& t);  // t must not be a group
  TokenStream& ident(Symbol name, Span span, bool raw = false);
  TokenStream& ident(std::string_view name, Span span);  // `r#x` makes a raw identifier
  TokenStream& punct(char c, Spacing spacing, Span span);
  // Writes each character of `op` (e.g. "::", "=>") as punctuation, all but the last joint.
  TokenStream& op(std::string_view op, Span span);
  TokenStream& literal(LitKind kind, Symbol text, Span span);
  TokenStream& append(TokenSlice s);
  // A group holding `content`, with all three spans set to `span`.
  TokenStream& group(Delimiter d, TokenSlice content, Span span);
  TokenStream& group(Delimiter d, TokenSlice content, Span span, Span open, Span close);

  // Open a group whose content is pushed afterwards; `close_group` finishes the innermost.
  size_t open_group(Delimiter d, Span span);
  size_t open_group(Delimiter d, Span span, Span open, Span close);
  void close_group(size_t opened);

  friend bool operator==(const TokenStream& a, const TokenStream& b);

 private:
  std::vector<Token> tokens_;
};

// Tokens compared kind, text, spacing and delimiters, spans ignored.
bool same_tokens(TokenSlice a, TokenSlice b);
// Same as `same_tokens`, and every span equal too.
bool same_tokens_and_spans(TokenSlice a, TokenSlice b);

// The text of one identifier as printed (`r#` kept).
std::string ident_text(const Token& t);

// Prints tokens as Rust text: a space between trees except after joint punctuation, groups with
// their delimiters (a none-delimited group prints its content only). The result lexes back to
// the same trees, apart from none-delimited groups.
std::string to_string(TokenSlice s);

}  // namespace quillow
