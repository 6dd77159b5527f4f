// The lexer against the token trees the compiler hands to a procedural macro. The expected
// spacing, doc-comment forms and literal texts were taken from what the compiler itself passes
// to a macro that prints each token.

#include "syntax/lexer.h"

#include <gtest/gtest.h>

#include <random>

#include "syntax/literal.h"
#include "tests/support/lex_dump.h"

namespace quillow {
namespace {

using testing::dump;
using testing::dump_spans;
using testing::lit_kind_name;

struct Lexed {
  SourceMap map;
  std::optional<Result<TokenStream>> result;
};

// Lexes `src` and returns the compact dump, or "error: MESSAGE @ POINTED-TEXT".
std::string lex_dump(std::string_view src, bool spans = false) {
  SymbolScope scope;
  SourceMap map;
  Result<TokenStream> r = lex(map, "test.rs", std::string(src));
  if (!r) return "error: " + r.error().text() + " @ " + std::string(map.text(r.error().span()));
  return spans ? dump_spans(map, *r) : dump(*r);
}

struct Case {
  const char* src;
  const char* expected;
};

void run_table(const std::vector<Case>& cases, bool spans = false) {
  for (const Case& c : cases) EXPECT_EQ(lex_dump(c.src, spans), c.expected) << "source: " << c.src;
}

TEST(Lexer, PunctuationIsJointExactlyWhenAnotherPunctuationFollows) {
  run_table({
      {"a::<b> -> c => d", "a ::< b > -> c => d"},
      {"x ..= e && f || g", "x ..= e && f || g"},
      {"x+1 -y", "x + ⟨Integer 1⟩ - y"},
      {"#[x] #![y] $z ..", "# [x] #! [y] $ z .."},
      // A lifetime or character literal after punctuation leaves it alone.
      {"&'a <'a> ='c'", "& 'a < 'a > = ⟨Char 'c'⟩"},
      // Comments count as whitespace; a doc comment is not punctuation.
      {"+/**/- +//c\n+ x=/// d\n", "+ - + + x = # [doc = ⟨Str \" d\"⟩]"},
      {"x+/y", "x +/ y"},
      {"a.b?;", "a . b ?;"},
      {"@~^%*!", "@~^%*!"},
      // Before a group, an identifier or a literal the punctuation is alone.
      {"-(1) !x .1", "- (⟨Integer 1⟩) ! x . ⟨Integer 1⟩"},
  });
}

TEST(Lexer, IdentifiersLifetimesAndRawForms) {
  run_table({
      {"foo _ _x r#fn r#x 'r#a", "foo _ _x r#fn r#x 'r#a"},
      {"'a 'static '_ 'a: 'break", "'a 'static '_ 'a : 'break"},
      {"é x\u00B7y \u0394\u03B5", "é x\u00B7y \u0394\u03B5"},
      {"r#a\"x\"", "r#a ⟨Str \"x\"⟩"},
      // Identifiers are compared in Normalization Form C: a decomposed accent composes, marks
      // are put in canonical order, Hangul jamo join into a syllable.
      {"Re\u0301sume\u0301 'e\u0301 r#e\u0301", "R\u00E9sum\u00E9 '\u00E9 r#\u00E9"},
      {"a\u0323\u0307 \u1100\u1161\u11A8", "\u1EA1\u0307 \uAC01"},
      {"a\u0307\u0323", "\u1EA1\u0307"},
      {"\u212B", "\u00C5"},  // a singleton decomposition (the angstrom sign) is not recomposed
  });
  SymbolScope scope;
  SourceMap map;
  auto r = lex(map, "t.rs", "r#type 'r#a 'b");
  ASSERT_TRUE(r);
  const auto& t = r->records_vector();
  ASSERT_EQ(t.size(), 5u);
  EXPECT_TRUE(t[0].is_raw());
  EXPECT_EQ(t[0].symbol(), sym::kw_type);
  EXPECT_TRUE(t[1].is_punct('\'') && t[1].spacing() == Spacing::Joint);
  EXPECT_TRUE(t[2].is_raw());
  EXPECT_EQ(t[2].symbol().text(), "a");
  // Both halves of a lifetime carry the lifetime's span.
  EXPECT_EQ(map.text(t[3].span), "'b");
  EXPECT_EQ(map.text(t[4].span), "'b");
}

TEST(Lexer, EveryLiteralFormKeepsItsTextAndKind) {
  const std::vector<std::pair<const char*, LitKind>> cases = {
      {"'a'", LitKind::Char},
      {"'\\u{1F600}'", LitKind::Char},
      {"'\\''", LitKind::Char},
      {"'\"'", LitKind::Char},
      {"'😀'", LitKind::Char},
      {"'\\x7f'", LitKind::Char},
      {"'a'suffix", LitKind::Char},
      {"b'a'", LitKind::Byte},
      {"b'\\xff'", LitKind::Byte},
      {"\"\"", LitKind::Str},
      {"\"a\\\"b\\\\\"", LitKind::Str},
      {"\"line\\\n   next\"", LitKind::Str},
      {"\"a\"suffix", LitKind::Str},
      {"\"é\\u{10FFFF}\"", LitKind::Str},
      {"b\"\\x00\\xff\"", LitKind::ByteStr},
      {"c\"é\\xff\"", LitKind::CStr},
      {"r\"a\\b\"", LitKind::StrRaw},
      {"r#\"a\"b\"#", LitKind::StrRaw},
      {"r##\"a\"#b\"##", LitKind::StrRaw},
      {"br\"z\"", LitKind::ByteStrRaw},
      {"br#\"\"\"#", LitKind::ByteStrRaw},
      {"cr\"x\"", LitKind::CStrRaw},
      {"cr#\"y\"#", LitKind::CStrRaw},
      {"r\"x\"_s", LitKind::StrRaw},
      {"0", LitKind::Integer},
      {"1_000i128", LitKind::Integer},
      {"0xffu64", LitKind::Integer},
      {"0o17", LitKind::Integer},
      {"0b1010_1010", LitKind::Integer},
      {"1usize", LitKind::Integer},
      {"0x1e5", LitKind::Integer},
      {"0x1f32", LitKind::Integer},
      {"1u8", LitKind::Integer},
      {"1_", LitKind::Integer},
      {"1.0", LitKind::Float},
      {"1.", LitKind::Float},
      {"1e10", LitKind::Float},
      {"1.5E-3", LitKind::Float},
      {"1e+5", LitKind::Float},
      {"1e_5", LitKind::Float},
      {"2.5f32", LitKind::Float},
      {"1f64", LitKind::Float},
      {"1.0e5f64", LitKind::Float},
      {"0.1", LitKind::Float},
  };
  for (const auto& [src, kind] : cases) {
    SymbolScope scope;
    SourceMap map;
    auto r = lex(map, "t.rs", src);
    ASSERT_TRUE(r) << src << ": " << r.error().text();
    ASSERT_EQ(r->records(), 1u) << src << " gave " << dump(*r);
    const Token& t = r->records_vector()[0];
    ASSERT_TRUE(t.is_literal()) << src;
    EXPECT_EQ(t.symbol().text(), src);
    EXPECT_EQ(lit_kind_name(t.lit_kind()), lit_kind_name(kind)) << src;
    EXPECT_EQ(map.text(t.span), src);
  }
}

TEST(Lexer, NumbersNextToDotsAndIdentifiers) {
  run_table({
      // `1.` is a float only when neither `.` nor an identifier follows.
      {"1.foo() 1..2 1.e5 1._x",
       "⟨Integer 1⟩ . foo () ⟨Integer 1⟩ .. ⟨Integer 2⟩ ⟨Integer 1⟩ . e5 "
       "⟨Integer 1⟩ . _x"},
      // Tuple indices: after a float only a fresh number follows; `0.1` is one float.
      {"1.0.0 x.0.1", "⟨Float 1.0⟩ . ⟨Integer 0⟩ x . ⟨Float 0.1⟩"},
      {"1. + 2", "⟨Float 1.⟩ + ⟨Integer 2⟩"},
      {"-1i32", "- ⟨Integer 1i32⟩"},
      {"1.2.3", "⟨Float 1.2⟩ . ⟨Integer 3⟩"},
      {"0b1.foo", "⟨Integer 0b1⟩ . foo"},
  });
}

TEST(Lexer, DocCommentsBecomeDocAttributes) {
  run_table({
      {"/// plain doc\nx", "# [doc = ⟨Str \" plain doc\"⟩] x"},
      {"//! inner", "# ! [doc = ⟨Str \" inner\"⟩]"},
      {"/** block doc */", "# [doc = ⟨Str \" block doc \"⟩]"},
      {"/*! inner block */", "# ! [doc = ⟨Str \" inner block \"⟩]"},
      {"///", "# [doc = ⟨Str \"\"⟩]"},
      {"/*!*/", "# ! [doc = ⟨Str \"\"⟩]"},
      {"/**\n * multi\n */", "# [doc = ⟨Str \"\\n * multi\\n \"⟩]"},
      // The text is written as the compiler's debug formatting of a string writes it.
      {"/// has \"quote\" it's \\ \ttab",
       "# [doc = ⟨Str \" has \\\"quote\\\" it\\'s \\\\ \\ttab\"⟩]"},
      {"/// a\u200Bb \u0301c \u00A0d \u0085e 😀f ég",
       "# [doc = ⟨Str \" a\\u{200b}b \\u{301}c \\u{a0}d \\u{85}e 😀f ég\"⟩]"},
      {"/// nul\x01", "# [doc = ⟨Str \" nul\\u{1}\"⟩]"},
      // Four slashes, `/***/`, `/**/` and `/*** x */` are ordinary comments.
      {"////not doc\n/***/ /**/ /*** x */ /* /* nested */ still */ x", "x"},
      {"/** outer /* nested */ */", "# [doc = ⟨Str \" outer /* nested */ \"⟩]"},
      {"//! x\r\n/// y\r\n/** a\r\nb */",
       "# ! [doc = ⟨Str \" x\"⟩] # [doc = ⟨Str \" y\"⟩] "
       "# [doc = ⟨Str \" a\\nb \"⟩]"},
  });
  // Every token of a doc comment carries the comment's span, the group all three of them.
  EXPECT_EQ(lex_dump("//! d\n", true),
            "#@\"//! d\" !@\"//! d\" [doc@\"//! d\" =@\"//! d\" ⟨Str \" d\"⟩@\"//! d\"]"
            "@\"//! d\"/\"//! d\"/\"//! d\"");
}

TEST(Lexer, GroupsCarryWholeOpenAndCloseSpans) {
  EXPECT_EQ(lex_dump("f(a, [b]) {}", true),
            "f@\"f\" (a@\"a\" ,@\",\" [b@\"b\"]@\"[b]\"/\"[\"/\"]\")@\"(a, [b])\"/\"(\"/\")\" "
            "{}@\"{}\"/\"{\"/\"}\"");
  SymbolScope scope;
  SourceMap map;
  auto r = lex(map, "t.rs", "(a (b) c) d");
  ASSERT_TRUE(r);
  const auto& t = r->records_vector();
  ASSERT_EQ(t.size(), 6u);
  EXPECT_EQ(t[0].value, 4u);  // a, (b) with its content, c
  EXPECT_EQ(t[2].value, 1u);
  EXPECT_TRUE(t[5].is_ident());
}

TEST(Lexer, ShebangBomAndLineEnds) {
  run_table({
      {"#!/usr/bin/env run\nfn", "fn"},
      {"#![allow(x)]", "#! [allow (x)]"},
      {"#! // c\n /* d */ [x]", "#! [x]"},
      {"#! /// doc\n[x]", "[x]"},  // a doc comment is a token: the line is a shebang
      {"\xEF\xBB\xBF"
       "fn",
       "fn"},
      {"\xEF\xBB\xBF#!shebang\nx", "x"},
      {"x #!y", "x #! y"},  // only at the start of the file
      {"a\r\nb\rc\u2028d", "a b c d"},
      {"\"a\r\nb\" r\"c\r\nd\"", "⟨Str \"a\nb\"⟩ ⟨StrRaw r\"c\nd\"⟩"},
  });
}

TEST(Lexer, MalformedInputIsAnErrorAtTheFault) {
  run_table({
      {"a ) b", "error: unexpected closing delimiter: `)` @ )"},
      {"(a ]", "error: mismatched closing delimiter: `]` @ ]"},
      {"{ (a) [", "error: unclosed delimiter @ ["},
      {"x /* a /* b */", "error: unterminated block comment @ /*"},
      {"/** a", "error: unterminated block doc-comment @ /*"},
      {"x \"abc", "error: unterminated double quote string @ \""},
      {"b\"abc", "error: unterminated double quote byte string @ b\""},
      {"c\"abc", "error: unterminated C string @ c\""},
      {"r#\"abc\"", "error: unterminated raw string @ r#\""},
      {"r##x",
       "error: found invalid character; only `#` is allowed in raw string delimitation: x "
       "@ r##x"},
      {"r#", "error: unterminated raw string @ r#"},
      {"'\\n x", "error: unterminated character literal @ '"},
      {"' ", "error: unterminated character literal @ '"},
      {"b'a", "error: unterminated byte constant @ b'"},
      {"''", "error: empty character literal @ ''"},
      {"'ab'", "error: character literal may only contain one codepoint @ 'ab'"},
      {"'\n'", "error: character constant must be escaped: `\\n` @ \n"},
      {"'\\q'", "error: unknown character escape: `q` @ q"},
      {"b\"\\q\"", "error: unknown byte escape: `q` @ q"},
      {"\"\\xZZ\"", "error: invalid character in numeric character escape: `Z` @ Z"},
      {"\"\\x4\"", "error: numeric character escape is too short @ \\x4"},
      {"\"\\u{12l}\"", "error: invalid character in unicode escape: `l` @ l"},
      {"\"a\\x80\"", "error: out of range hex escape @ \\x80"},
      {"\"\\u{D800}\"", "error: invalid unicode character escape @ \\u{D800}"},
      {"\"\\u{110000}\"", "error: invalid unicode character escape @ \\u{110000}"},
      {"\"\\u{1234567}\"", "error: overlong unicode escape @ \\u{1234567}"},
      {"\"\\u{}\"", "error: empty unicode escape @ \\u{}"},
      {"\"\\u{_1}\"", "error: invalid start of unicode escape: `_` @ _"},
      {"\"\\u12\"", "error: incorrect unicode escape sequence @ \\u"},
      {"b\"\\u{41}\"", "error: unicode escape in byte string @ \\u{41}"},
      {"b'é'", "error: non-ASCII character in byte literal @ é"},
      {"b\"é\"", "error: non-ASCII character in byte string literal @ é"},
      {"br\"é\"", "error: non-ASCII character in byte string literal @ é"},
      {"c\"a\\0\"", "error: null characters in C string literals are not supported @ \\0"},
      {"\"a\rb\"", "error: bare CR not allowed in string, use `\\r` instead @ \r"},
      {"/// a\rb", "error: bare CR not allowed in doc-comment @ \r"},
      {"0x", "error: no valid digits found for number @ 0x"},
      {"0b12", "error: invalid digit for a base 2 literal @ 2"},
      {"0o8", "error: invalid digit for a base 8 literal @ 8"},
      {"0x1.0", "error: hexadecimal float literal is not supported @ 0x1.0"},
      {"0b1e5", "error: binary float literal is not supported @ 0b1e5"},
      {"1e", "error: expected at least one digit in exponent @ 1e"},
      {"1.0e+x", "error: expected at least one digit in exponent @ 1.0e+x"},
      {"r#self", "error: `self` cannot be a raw identifier @ r#self"},
      {"r#_", "error: `_` cannot be a raw identifier @ r#_"},
      {"x r#crate", "error: `crate` cannot be a raw identifier @ r#crate"},
      {"'r#Self", "error: `'Self` cannot be a raw lifetime @ 'r#Self"},
      {"'0", "error: lifetimes cannot start with a number @ '0"},
      {"a#b", "error: prefix `a` is unknown @ a"},
      {"foo\"x\"", "error: prefix `foo` is unknown @ foo"},
      {"'a#", "error: prefix `'a` is unknown @ 'a"},
      {"\"Foo\"_", "error: underscore literal suffix is not allowed @ _"},
      {"1._ 'a'_", "error: underscore literal suffix is not allowed @ _"},
      {"a \\ b", "error: unknown start of token: \\ @ \\"},
      {"a \x01 b", "error: unknown start of token: \\u{1} @ \x01"},
      {"a 😀", "error: unknown start of token: \\u{1f600} @ 😀"},
      {"a \u037E", "error: unknown start of token: \\u{37e} @ \u037E"},  // a look-alike of `;`
      {"a \xFF b", "error: source text is not valid UTF-8 @ \xFF"},
      {"\"\xC3\"", "error: source text is not valid UTF-8 @ \xC3"},
  });
}

TEST(Lexer, DeepNestingNeedsNoRecursion) {
  constexpr int kDepth = 100000;
  std::string src(kDepth, '(');
  src += std::string(kDepth, ')');
  SymbolScope scope;
  SourceMap map;
  auto r = lex(map, "t.rs", src);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->records(), static_cast<size_t>(kDepth));
  EXPECT_EQ(r->records_vector()[0].value, static_cast<uint32_t>(kDepth - 1));
  auto open = lex(map, "u.rs", std::string(kDepth, '['));
  ASSERT_FALSE(open);
  EXPECT_EQ(map.start(open.error().span()), static_cast<uint32_t>(kDepth - 1));
}

constexpr const char* kRoundTripSource = R"rs(
//! Crate docs with "quotes" and \ backslashes.
#![allow(dead_code)]
/// Outer docs.
pub fn f<'a, T: Clone + 'a>(x: &'a T, y: [u8; 3]) -> Result<(), Box<dyn Error>> {
    let s = r#"raw "text""#; let b = b'\n'; let c = c"c str"; let f = 1.5e3f64;
    let _ = 1..=2; let _ = x.0.1; let _ = 1.; let _ = a::<b>::c; let _ = 'x';
    if a && !b || c >>= 2 { return Err(e)?; }
    'label: loop { break 'label; }
    match v { Some(x) if x > 0 => {} _ => (), }
    /** block */ x
}
)rs";

TEST(Lexer, PrintedTokensLexBackToTheSameTokens) {
  SymbolScope scope;
  SourceMap map;
  auto first = lex(map, "a.rs", kRoundTripSource);
  ASSERT_TRUE(first) << first.error().text();
  std::string printed = to_string(*first);
  auto second = lex(map, "b.rs", printed);
  ASSERT_TRUE(second) << second.error().text() << " in " << printed;
  EXPECT_TRUE(same_tokens(*first, *second)) << dump(*first) << "\n" << dump(*second);
}

// Random source: token pieces of every kind, glued together or separated, in balanced groups,
// now and then with a stray byte. Gluing pieces without whitespace tests where one token ends
// and the next begins.
void random_source(std::mt19937& rng, std::string& out, int depth) {
  static const std::vector<std::string> pieces = {
      "a",        "r#b",      "_",         "x1",    "é",        "'a",       "'r#x",    "'_",
      "'c'",      "b'x'",     "'\\u{41}'", "\"s\"", "\"é\\n\"", "r#\"x\"#", "b\"y\"",  "c\"z\"",
      "br\"q\"",  "1",        "1.5",       "1e3",   "0x1f",     "2u8",      "1.",      ".",
      ":",        "=",        "<",         ">",     "-",        "+",        "#",       "!",
      "&",        "|",        "/",         "*",     "$",        "?",        ",",       ";",
      "@",        "~",        "^",         "%",     "// c\n",   "/* c */",  "/// d\n", "//! d\n",
      "/** d */", "/*! e */",
  };
  static const std::vector<std::string> separators = {"", "", " ", "\n", "\r\n", "\t"};
  static const char* const opens = "([{";
  static const char* const closes = ")]}";
  size_t count = rng() % 8;
  for (size_t i = 0; i < count; ++i) {
    unsigned pick = rng() % 20;
    if (pick == 0 && depth < 4) {
      unsigned d = rng() % 3;
      out += opens[d];
      random_source(rng, out, depth + 1);
      out += closes[d];
    } else if (pick == 1 && rng() % 8 == 0) {
      out += static_cast<char>(rng() % 256);  // most often a fault
    } else {
      out += pieces[rng() % pieces.size()];
    }
    out += separators[rng() % separators.size()];
  }
}

// Whatever the input, the lexer returns tokens or an error inside the text; it never crashes or
// reads outside the buffer (the sanitizer build checks the latter). Whatever lexes prints back
// to text that lexes to the same tokens.
TEST(Lexer, RandomSourceLexesOrFailsCleanlyAndRoundTrips) {
  std::mt19937 rng(20240611);
  int lexed = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string src;
    random_source(rng, src, 0);
    SymbolScope scope;
    SourceMap map;
    auto r = lex(map, "fuzz.rs", src);
    if (!r) {
      EXPECT_LE(map.end(r.error().span()), src.size()) << src;
      EXPECT_LE(map.start(r.error().span()), map.end(r.error().span())) << src;
      continue;
    }
    ++lexed;
    std::string printed = to_string(*r);
    auto again = lex(map, "printed.rs", printed);
    ASSERT_TRUE(again) << src << " printed as " << printed << ": " << again.error().text();
    ASSERT_TRUE(same_tokens(*r, *again)) << src << "\nprinted as " << printed << "\n"
                                         << dump(*r) << "\n"
                                         << dump(*again);
  }
  // The generator is meant to produce mostly valid source; a change that made nearly every
  // input fail would leave the round trip untested.
  EXPECT_GT(lexed, 5000);
}

}  // namespace
}  // namespace quillow
