// Decoded values of literal tokens, and string literals built from arbitrary text.

#include "syntax/literal.h"

#include <gtest/gtest.h>

#include <random>

#include "syntax/lexer.h"
#include "syntax/unicode_xid.h"

namespace quillow {
namespace {

// The single token that `src` lexes to.
Token lex_one(std::string_view src) {
  SourceMap map;
  auto r = lex(map, "t.rs", std::string(src));
  EXPECT_TRUE(r) << src << ": " << r.error().text();
  if (!r || r->records() != 1) {
    ADD_FAILURE() << src << " is not one token";
    return Token{};
  }
  return r->records_vector()[0];
}

TEST(StringValue, DecodesEveryEscapeAndRawForm) {
  SymbolScope scope;
  const std::vector<std::pair<const char*, std::string>> cases = {
      {R"("plain")", "plain"},
      {R"("")", ""},
      {R"("\n\r\t\\\0\'\"")", std::string("\n\r\t\\\0'\"", 7)},
      {R"("\x41\x7F")", "A\x7F"},
      {R"("\u{41}\u{e9}\u{1F600}\u{10_FFFF}")", "A\u00E9\U0001F600\U0010FFFF"},
      {"\"é😀\"", "é😀"},
      {"\"a\\\n    b\"", "ab"},     // a line continuation skips the indentation
      {"\"a\\\n\n  \t b\"", "ab"},  // and any further blank lines
      {"\"a\\\r\n  b\"", "ab"},
      {"\"line\r\nend\"", "line\nend"},  // CR LF reads as LF
      {R"(r"a\n\")", "a\\n\\"},
      {R"(r#"say "hi""#)", "say \"hi\""},
      {R"(r##"a"#b"##)", "a\"#b"},
      {R"(r"")", ""},
      {"r\"x\r\ny\"", "x\ny"},
  };
  for (const auto& [src, value] : cases) {
    std::optional<std::string> v = string_value(lex_one(src));
    ASSERT_TRUE(v.has_value()) << src;
    EXPECT_EQ(*v, value) << src;
  }
}

TEST(StringValue, NoneForOtherLiteralsSuffixesAndBadEscapes) {
  SymbolScope scope;
  for (const char* src : {R"("a"suffix)", R"(r"a"x)", R"(r#"a"#_x)", "b\"a\"", "c\"a\"", "br\"a\"",
                          "'a'", "1", "x", "1.5"})
    EXPECT_FALSE(string_value(lex_one(src)).has_value()) << src;
  // Tokens made elsewhere (e.g. by the compiler bridge) are checked as well.
  for (const char* text : {R"("\q")", R"("\x80")", R"("\u{D800}")", R"("\u{110000}")", "\"a\rb\"",
                           R"("\u{}")", R"(")", R"(r#"a")", R"(r"a"#)"}) {
    Token t = Token::literal(text[0] == 'r' ? LitKind::StrRaw : LitKind::Str, intern(text), Span{});
    EXPECT_FALSE(string_value(t).has_value()) << text;
  }
}

// Random text from a pool that stresses escaping: quotes, backslashes, every control
// character, runs of `#`, line ends, multi-byte characters (valid UTF-8 only).
std::string random_text(std::mt19937& rng) {
  static const std::vector<std::string> pieces = {
      "\"",
      "\\",
      "#",
      "##",
      "###",
      "'",
      "\n",
      "\r",
      "\r\n",
      "\t",
      std::string(1, '\0'),
      "\x01",
      "\x1f",
      "\x7f",
      "a",
      "z",
      " ",
      "{",
      "}",
      "u{41}",
      "x7F",
      "é",
      "😀",
      "\u2028",
      "\u0301",
      "\uFEFF",
      "r#\"",
      "\"#",
  };
  std::string s;
  size_t len = rng() % 24;
  for (size_t i = 0; i < len; ++i) {
    if (rng() % 4 == 0) {
      // Any scalar value, encoded as UTF-8.
      char32_t c;
      do c = rng() % 0x110000;
      while (c >= 0xD800 && c <= 0xDFFF);
      append_utf8(s, c);
    } else {
      s += pieces[rng() % pieces.size()];
    }
  }
  return s;
}

TEST(MakeStringLiteral, AnyTextSurvivesTheRoundTrip) {
  std::mt19937 rng(7);
  for (int i = 0; i < 5000; ++i) {
    SymbolScope scope;
    std::string text = random_text(rng);
    Token lit = make_string_literal(text, Span{});
    std::optional<std::string> back = string_value(lit);
    ASSERT_TRUE(back.has_value()) << lit.symbol().text();
    ASSERT_EQ(*back, text) << lit.symbol().text();
    // The literal is also valid source: it lexes to one string literal of the same text.
    SourceMap map;
    auto lexed = lex(map, "t.rs", std::string(lit.symbol().text()));
    ASSERT_TRUE(lexed) << lit.symbol().text() << ": " << lexed.error().text();
    ASSERT_EQ(lexed->records(), 1u);
    EXPECT_EQ(lexed->records_vector()[0].symbol(), lit.symbol());
  }
}

// A doc comment's attribute holds a string literal whose value is the comment's text exactly.
TEST(StringValue, DocCommentTextSurvivesTheAttribute) {
  std::mt19937 rng(11);
  for (int i = 0; i < 3000; ++i) {
    SymbolScope scope;
    std::string text = random_text(rng);
    // A line comment ends at the line end and cannot hold a CR; a block comment cannot hold
    // `*/` and must not be empty nor start with `*`; neither may start with `!` or `/` (each
    // would change the comment's kind).
    for (char& c : text)
      if (c == '\n' || c == '\r') c = ' ';
    size_t close;
    while ((close = text.find("*/")) != std::string::npos) text[close] = '_';
    bool block = i % 2 == 1;
    bool kind_changing =
        text.empty() ? block : text[0] == '!' || text[0] == '/' || (block && text[0] == '*');
    if (kind_changing) text.insert(0, " ");
    std::string src = block ? "/**" + text + "*/" : "///" + text;
    if (block && text.find("/*") != std::string::npos) continue;  // nested comments
    SourceMap map;
    auto r = lex(map, "t.rs", src);
    ASSERT_TRUE(r) << src << ": " << r.error().text();
    ASSERT_EQ(r->records(), 5u) << src;  // # [doc = "..."]
    const Token& lit = r->records_vector()[4];
    std::optional<std::string> value = string_value(lit);
    ASSERT_TRUE(value.has_value()) << lit.symbol().text();
    EXPECT_EQ(*value, text) << lit.symbol().text();
  }
}

TEST(IntegerValue, BasesSeparatorsSuffixesAndOverflow) {
  SymbolScope scope;
  const std::vector<std::pair<const char*, uint64_t>> cases = {
      {"0", 0},
      {"0x5", 5},
      {"3u8", 3},
      {"1_000", 1000},
      {"0b11", 3},
      {"0o7", 7},
      {"0o17_i64", 15},
      {"0xFF_ffu64", 0xFFFF},
      {"0x1f32", 0x1f32},
      {"1usize", 1},
      {"18446744073709551615", UINT64_MAX},
      {"0xffff_ffff_ffff_ffff", UINT64_MAX},
      {"007", 7},
  };
  for (const auto& [src, value] : cases) {
    std::optional<uint64_t> v = integer_value(lex_one(src));
    ASSERT_TRUE(v.has_value()) << src;
    EXPECT_EQ(*v, value) << src;
  }
  for (const char* src :
       {"18446744073709551616", "0x1_0000_0000_0000_0000", "1.0", "1f32", "\"1\"", "'1'", "x"})
    EXPECT_FALSE(integer_value(lex_one(src)).has_value()) << src;
}

}  // namespace
}  // namespace quillow
