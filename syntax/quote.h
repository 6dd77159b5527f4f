#pragma once
// Quasi-quoting: token streams built from templates written as the Rust they produce.
//
//   static const Template t{"let $name = ::quillow::field::debug(&$value);"};
//   t.expand_into(out, span, {{"name", name_token}, {"value", value_tokens}});
//
// Every token the template writes carries the one span given to the expansion (groups: all three
// spans); inserted pieces keep their own spans. The template forms are:
//
// - `$name`: a hole, replaced by the value bound to `name`. A value is a token stream (possibly
//   empty, which writes nothing), a single token, or a list for repetitions.
// - `$( ... )*` and `$( ... ),*` (any one punctuation character as separator): the body written
//   once per item of the lists bound to the holes inside it; every list inside one repetition
//   must have the same length. Holes bound to single values are repeated as they are.
// - `$( ... )?`: the body written at most once: once per item of the lists inside it (which must
//   have at most one item, e.g. a bound `std::optional`), or, with no lists inside, once when
//   every hole inside is bound to a non-empty value.
// - `$$`: one `$` character.
//
// A template is lexed once, when it is constructed (typically a function-local static), and is
// immutable afterwards, so it may be shared by threads. It keeps texts, not symbol ids: symbols are
// interned per thread and forgotten by `SymbolScope`, so ids are looked up at each expansion,
// once per distinct text (the fixed symbols, syntax/symbol.h, are stored as ids).
//
// Misuse is a bug in the code generator, not in the user's code, but it must never turn into
// wrong code silently: a template that does not lex, a hole without a value, a list outside a
// repetition or lists of different lengths make the expansion write only a `compile_error!`
// with the internal-failure message at the expansion's span.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/token.h"

namespace quillow {

// A value bound to a hole, by the hole's name. It refers to the caller's tokens, which must live
// until the expansion returns (temporaries in the call expression do).
class QuoteArg {
 public:
  QuoteArg(std::string_view name, TokenSlice tokens)
      : name_(name), kind_(Kind::Slice), slice_(tokens) {}
  QuoteArg(std::string_view name, const TokenStream& tokens) : QuoteArg(name, tokens.slice()) {}
  // A single token; it must not be a group (pass a stream holding the group instead).
  QuoteArg(std::string_view name, const Token& token)
      : name_(name), kind_(Kind::Token), token_(token) {}
  // Lists, for repetitions: one item per stream, slice or token.
  QuoteArg(std::string_view name, const std::vector<TokenStream>& items)
      : name_(name), kind_(Kind::Streams), streams_(items.data()), count_(items.size()) {}
  QuoteArg(std::string_view name, std::span<const TokenSlice> items)
      : name_(name), kind_(Kind::Slices), slices_(items.data()), count_(items.size()) {}
  QuoteArg(std::string_view name, std::span<const Token> items)
      : name_(name), kind_(Kind::Tokens), tokens_(items.data()), count_(items.size()) {}
  // A list of zero or one item, for `$( ... )?`.
  QuoteArg(std::string_view name, const std::optional<TokenStream>& item)
      : name_(name),
        kind_(Kind::Streams),
        streams_(item ? &*item : nullptr),
        count_(item ? 1 : 0) {}

  std::string_view name() const { return name_; }
  bool is_list() const { return kind_ >= Kind::Streams; }
  // The number of items of a list.
  size_t size() const { return count_; }
  // A single value's tokens.
  TokenSlice single() const {
    return kind_ == Kind::Token ? TokenSlice(&token_, &token_ + 1) : slice_;
  }
  // The tokens of item `i` of a list.
  TokenSlice item(size_t i) const;

 private:
  enum class Kind : uint8_t { Slice, Token, Streams, Slices, Tokens };

  std::string_view name_;
  Kind kind_;
  TokenSlice slice_;
  Token token_;
  const TokenStream* streams_ = nullptr;
  const TokenSlice* slices_ = nullptr;
  const Token* tokens_ = nullptr;
  size_t count_ = 0;
};

class Template {
 public:
  explicit Template(std::string_view text);

  // True when the template text lexed and its `$` forms are well formed.
  bool ok() const { return error_.empty(); }
  // What is wrong with the template text, for tests.
  const std::string& error() const { return error_; }
  // The names of the holes, in order of first appearance.
  const std::vector<std::string>& hole_names() const { return holes_; }

  // Appends the expansion to `out`.
  void expand_into(TokenStream& out, Span span, std::span<const QuoteArg> args) const;
  void expand_into(TokenStream& out, Span span, std::initializer_list<QuoteArg> args = {}) const {
    expand_into(out, span, std::span<const QuoteArg>(args.begin(), args.size()));
  }
  TokenStream expand(Span span, std::initializer_list<QuoteArg> args = {}) const {
    TokenStream out;
    expand_into(out, span, args);
    return out;
  }

  // One compiled element: a token to write, a hole, or a repetition.
  struct Op {
    enum Kind : uint8_t { Ident, Punct, Literal, Group, Hole, Repeat };
    Kind kind;
    uint8_t flags;   // Token::kJoint or Token::kRawIdent
    uint8_t sub;     // Delimiter, LitKind, or for a repetition its mode '*' or '?'
    char separator;  // a repetition's separator, or 0
    // Ident/Literal: a fixed symbol id, or an index into the texts with kTextBit set.
    // Punct: the character. Group/Repeat: the number of ops of the content. Hole: its index.
    uint32_t value;
  };
  static constexpr uint32_t kTextBit = 0x80000000u;

 private:
  friend class TemplateCompiler;
  friend struct TemplateExpansion;

  std::vector<Op> ops_;
  std::vector<std::string> texts_;  // distinct texts that need interning at expansion
  std::vector<std::string> holes_;
  std::string error_;
};

// Builders for generated code. A string literal from any text is `make_string_literal`
// (syntax/literal.h).
// An identifier with `span`; `r#name` makes a raw identifier.
Token make_ident(std::string_view name, Span span);
// An unsuffixed decimal integer literal.
Token make_int_literal(uint64_t value, Span span);
// Appends a path such as "::quillow::field::debug" or "core::panic": every `::` as a joint and
// an alone colon, every segment an identifier, all with `span`.
TokenStream& append_path(TokenStream& out, std::string_view path, Span span);
inline TokenStream path_tokens(std::string_view path, Span span) {
  TokenStream out;
  append_path(out, path, span);
  return out;
}

}  // namespace quillow
