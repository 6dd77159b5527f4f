/*
 * Builds token streams as flat runs of records, in which a group is one header followed by its
 * content, and compares and prints such runs. A header's `value` counts the records of its
 * content, nested ones included. Groups are written by opening, pushing and closing, the innermost
 * closed first; comparing and printing rely on the counts being final.
 */
#include "syntax/token.h"

#include "syntax/check.h"

namespace quillow {

Token Token::ident(Symbol name, Span span, bool raw) {
  Token t;
  t.kind = TokenKind::Ident;
  t.flags = raw ? kRawIdent : 0;
  t.value = name.id;
  t.span = t.open = t.close = span;
  return t;
}

Token Token::punct(char c, Spacing spacing, Span span) {
  Token t;
  t.kind = TokenKind::Punct;
  t.flags = spacing == Spacing::Joint ? kJoint : 0;
  // Going through unsigned char keeps a negative `char` from being sign-extended: -1 is stored as
  // 0xFF, not 0xFFFFFFFF.
  t.value = static_cast<unsigned char>(c);
  t.span = t.open = t.close = span;
  return t;
}

Token Token::literal(LitKind kind, Symbol text, Span span) {
  Token t;
  t.kind = TokenKind::Literal;
  t.sub = static_cast<uint8_t>(kind);
  t.value = text.id;
  t.span = t.open = t.close = span;
  return t;
}

TokenStream& TokenStream::push(const Token& t) {
  // A group header pushed alone would claim the records after it as content; open_group or group
  // writes one.
  QUILLOW_CHECK(!t.is_group());
  tokens_.push_back(t);
  return *this;
}

TokenStream& TokenStream::ident(Symbol name, Span span, bool raw) {
  return push(Token::ident(name, span, raw));
}

TokenStream& TokenStream::ident(std::string_view name, Span span) {
  // `r#` with nothing after it is not treated as a raw prefix.
  bool raw = name.size() > 2 && name.substr(0, 2) == "r#";
  return ident(intern(raw ? name.substr(2) : name), span, raw);
}

TokenStream& TokenStream::punct(char c, Spacing spacing, Span span) {
  return push(Token::punct(c, spacing, span));
}

TokenStream& TokenStream::op(std::string_view op, Span span) {
  for (size_t i = 0; i < op.size(); ++i)
    punct(op[i], i + 1 < op.size() ? Spacing::Joint : Spacing::Alone, span);
  return *this;
}

TokenStream& TokenStream::literal(LitKind kind, Symbol text, Span span) {
  return push(Token::literal(kind, text, span));
}

TokenStream& TokenStream::append(TokenSlice s) {
  // Nested groups can be copied as they are because their counts are relative to the header. The
  // slice must not lie in this same stream, as vector::insert does not allow that.
  tokens_.insert(tokens_.end(), s.data(), s.data_end());
  return *this;
}

TokenStream& TokenStream::group(Delimiter d, TokenSlice content, Span span) {
  return group(d, content, span, span, span);
}

TokenStream& TokenStream::group(Delimiter d, TokenSlice content, Span span, Span open, Span close) {
  size_t g = open_group(d, span, open, close);
  append(content);
  close_group(g);
  return *this;
}

size_t TokenStream::open_group(Delimiter d, Span span) {
  return open_group(d, span, span, span);
}

size_t TokenStream::open_group(Delimiter d, Span span, Span open, Span close) {
  Token t;
  t.kind = TokenKind::Group;
  t.sub = static_cast<uint8_t>(d);
  t.span = span;
  t.open = open;
  t.close = close;
  tokens_.push_back(t);
  // An index, since later pushes may move the records.
  return tokens_.size() - 1;
}

void TokenStream::close_group(size_t opened) {
  // With the header at 2 and six records in all, the value is 6 - 2 - 1 = 3.
  tokens_[opened].value = static_cast<uint32_t>(tokens_.size() - opened - 1);
}

namespace {

bool same_record(const Token& a, const Token& b) {
  // Symbols are compared by id, so both sides must come from the same symbol table.
  return a.kind == b.kind && a.flags == b.flags && a.sub == b.sub && a.value == b.value;
}

bool same_spans(const Token& a, const Token& b) {
  return a.span == b.span && a.open == b.open && a.close == b.close;
}

}  // namespace

bool same_tokens(TokenSlice a, TokenSlice b) {
  if (a.records() != b.records()) return false;
  // A flat walk is enough: equal headers carry equal counts, so the nesting agrees too.
  for (size_t i = 0; i < a.records(); ++i)
    if (!same_record(a.data()[i], b.data()[i])) return false;
  return true;
}

bool same_tokens_and_spans(TokenSlice a, TokenSlice b) {
  if (!same_tokens(a, b)) return false;
  for (size_t i = 0; i < a.records(); ++i)
    if (!same_spans(a.data()[i], b.data()[i])) return false;
  return true;
}

bool operator==(const TokenStream& a, const TokenStream& b) {
  return same_tokens_and_spans(a.slice(), b.slice());
}

std::string ident_text(const Token& t) {
  std::string s = t.is_raw() ? "r#" : "";
  s += t.symbol().text();
  return s;
}

namespace {

// Walks the records in order and closes each group where its content ends, so that nesting of
// any depth costs heap for the stack of open groups and never call stack.
void print(TokenSlice s, std::string& out) {
  static constexpr const char* kOpen[] = {"(", "{", "[", ""};
  static constexpr const char* kClose[] = {")", "}", "]", ""};
  struct Open {
    const Token* end;
    size_t delimiter;
  };
  std::vector<Open> open;
  bool glue = false;
  auto close_until = [&](const Token* at) {
    // Several groups can end at the same record; the innermost is on top and closes first. No
    // space is written before a closing delimiter, so `f(a, b)` prints as `f (a , b)`.
    while (!open.empty() && open.back().end <= at) {
      out += kClose[open.back().delimiter];
      open.pop_back();
      glue = false;
    }
  };
  for (const Token* t = s.data(); t != s.data_end(); ++t) {
    close_until(t);
    if (!out.empty() && !glue) out += ' ';
    glue = false;
    switch (t->kind) {
      case TokenKind::Ident:
        if (t->is_raw()) out += "r#";
        out += t->symbol().text();
        break;
      case TokenKind::Literal:
        out += t->symbol().text();
        break;
      case TokenKind::Punct:
        out += t->punct();
        glue = t->spacing() == Spacing::Joint;
        break;
      case TokenKind::Group: {
        auto d = static_cast<size_t>(t->delimiter());
        out += kOpen[d];
        glue = true;
        open.push_back(Open{t + 1 + t->value, d});
        break;
      }
    }
  }
  // Groups that reach the end of the stream are not closed in the loop.
  close_until(s.data_end());
}

}  // namespace

std::string to_string(TokenSlice s) {
  std::string out;
  print(s, out);
  // At the start of a file `#!` not followed by `[` reads as a shebang line: keep the tokens.
  if (out.starts_with("#!")) {
    // Spaces after `#!` are skipped, so both `#![` and `#! [` stay as they are; `#!` with nothing
    // after it gets the leading space.
    size_t next = out.find_first_not_of(' ', 2);
    if (next == std::string::npos || out[next] != '[') {
      std::string spaced(1, ' ');
      spaced += out;
      return spaced;
    }
  }
  return out;
}

}  // namespace quillow
