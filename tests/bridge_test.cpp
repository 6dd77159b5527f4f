#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bridge/abi.h"
#include "bridge/flat.h"
#include "bridge/opaque_body.h"
#include "syntax/diagnostics.h"
#include "syntax/lexer.h"
#include "syntax/symbol.h"

namespace quillow::bridge {
namespace {

// An owned flat buffer, as the Rust side would hand it over.
struct Buffer {
  std::vector<QuillowRecord> records;
  std::string text;

  QuillowTokens view() const {
    return QuillowTokens{records.data(), records.size(),
                         reinterpret_cast<const uint8_t*>(text.data()), text.size()};
  }
};

Buffer copy_out(const QuillowOutput& out) {
  Buffer b;
  b.records.assign(out.tokens.records, out.tokens.records + out.tokens.record_count);
  b.text.assign(reinterpret_cast<const char*>(out.tokens.text), out.tokens.text_len);
  return b;
}

Buffer encode(const TokenStream& ts) {
  Result<QuillowOutput*> out = encode_tokens(ts);
  EXPECT_TRUE(out.ok());
  if (!out) return {};
  Buffer b = copy_out(**out);
  free_output(*out);
  return b;
}

// One record of every kind, with a distinct span on every token and delimiter.
TokenStream every_kind() {
  TokenStream ts;
  uint32_t s = 1;
  auto next = [&] { return Span{s++}; };
  ts.ident("plain", next()).ident("r#type", next()).ident("größe", next()).ident("_", next());
  ts.punct('\'', Spacing::Joint, next()).ident("a", next());
  ts.op("::", next()).op("..=", next()).punct('#', Spacing::Alone, next());
  const std::pair<LitKind, const char*> literals[] = {
      {LitKind::Byte, "b'\\n'"},        {LitKind::Char, "'\\u{1F600}'"},
      {LitKind::Integer, "0x1f_u8"},    {LitKind::Integer, "-1"},
      {LitKind::Integer, "1_000usize"}, {LitKind::Float, "1.5e-3f64"},
      {LitKind::Float, "2f32"},         {LitKind::Float, "1."},
      {LitKind::Str, "\"q\\\"\""},      {LitKind::StrRaw, "r##\"a\"#b\"##"},
      {LitKind::ByteStr, "b\"\\xff\""}, {LitKind::ByteStrRaw, "br#\"x\"#"},
      {LitKind::CStr, "c\"nul\""},      {LitKind::CStrRaw, "cr\"x\""},
  };
  for (const auto& [kind, text] : literals) ts.literal(kind, intern(text), next());
  for (Delimiter d :
       {Delimiter::Parenthesis, Delimiter::Brace, Delimiter::Bracket, Delimiter::None}) {
    size_t outer = ts.open_group(d, next(), next(), next());
    ts.ident("x", next());
    size_t inner = ts.open_group(Delimiter::Brace, next(), next(), next());
    ts.close_group(inner);  // an empty group
    ts.close_group(outer);
  }
  return ts;
}

uint32_t max_span(const TokenStream& ts) {
  uint32_t m = 0;
  for (const Token& t : ts.records_vector()) m = std::max({m, t.span.id, t.open.id, t.close.id});
  return m;
}

void expect_same(const TokenStream& got, const TokenStream& want) {
  EXPECT_TRUE(same_tokens_and_spans(got, want)) << to_string(got) << "\nvs\n" << to_string(want);
  ASSERT_EQ(got.records(), want.records());
  for (size_t i = 0; i < got.records(); ++i) {
    if (got.records_vector()[i].is_literal()) {
      EXPECT_EQ(got.records_vector()[i].lit_kind(), want.records_vector()[i].lit_kind()) << i;
    }
  }
}

TEST(BridgeEncoding, EveryTokenKindRoundTripsWithItsSpans) {
  SymbolScope scope;
  TokenStream ts = every_kind();
  Buffer b = encode(ts);
  ASSERT_EQ(b.records.size(), ts.records());
  // Texts cross without `r#`; the flag carries it.
  EXPECT_EQ(b.records[1].flags, QUILLOW_FLAG_RAW_IDENT);
  EXPECT_EQ(b.text.substr(b.records[1].text_offset, b.records[1].text_len), "type");

  Result<TokenStream> back = decode_tokens(b.view(), max_span(ts) + 1);
  ASSERT_TRUE(back.ok());
  expect_same(*back, ts);
}

TEST(BridgeEncoding, LiteralKindsAreReadFromTheText) {
  const std::pair<const char*, std::optional<LitKind>> cases[] = {
      {"0", LitKind::Integer},    {"0b1010", LitKind::Integer},  {"0o7i8", LitKind::Integer},
      {"0xEf", LitKind::Integer}, {"0xe5f32", LitKind::Integer}, {"1e3", LitKind::Float},
      {"-2.5", LitKind::Float},   {"'x'", LitKind::Char},        {"b'x'", LitKind::Byte},
      {"\"\"", LitKind::Str},     {"r\"\"", LitKind::StrRaw},    {"b\"\"", LitKind::ByteStr},
      {"c\"\"", LitKind::CStr},   {"\"a\"suffix", LitKind::Str}, {"", std::nullopt},
      {"-", std::nullopt},        {"-x", std::nullopt},          {"abc", std::nullopt},
      {"r", std::nullopt},        {"b", std::nullopt},           {"bx", std::nullopt},
      {"#", std::nullopt},        {"'", std::nullopt},
  };
  for (const auto& [text, kind] : cases) EXPECT_EQ(classify_literal(text), kind) << text;
}

TEST(BridgeEncoding, IdentifierValidity) {
  const std::tuple<const char*, bool, bool> cases[] = {
      {"a", false, true},     {"_", false, true},         {"_0", false, true},
      {"Größe", false, true}, {"数", false, true},        {"self", false, true},
      {"type", true, true},   {"", false, false},         {"0a", false, false},
      {"a-b", false, false},  {"r#a", false, false},      {"a b", false, false},
      {"\xff", false, false}, {"self", true, false},      {"_", true, false},
      {"crate", true, false}, {"\xcc\x81", false, false},  // a combining mark cannot start one
  };
  for (const auto& [text, raw, ok] : cases) EXPECT_EQ(valid_identifier(text, raw), ok) << text;
}

// `f ( a , [ b ] ) { c }`, every token and delimiter with a span of its own.
TokenStream call_with_groups() {
  TokenStream ts;
  uint32_t s = 1;
  // Opens a group with spans whole, open, close taken in this order.
  auto open = [&](Delimiter d) {
    Span whole{s}, open{s + 1}, close{s + 2};
    s += 3;
    return ts.open_group(d, whole, open, close);
  };
  ts.ident("f", Span{s++});
  size_t paren = open(Delimiter::Parenthesis);
  ts.ident("a", Span{s++});
  ts.punct(',', Spacing::Alone, Span{s++});
  size_t bracket = open(Delimiter::Bracket);
  ts.ident("b", Span{s++});
  ts.close_group(bracket);
  ts.close_group(paren);
  size_t brace = open(Delimiter::Brace);
  ts.ident("c", Span{s++});
  ts.close_group(brace);
  return ts;
}

Buffer encode_reusing(const TokenStream& out, const ReceivedTrees& received) {
  Result<QuillowOutput*> encoded = encode_tokens(out, &received);
  EXPECT_TRUE(encoded.ok());
  if (!encoded) return {};
  Buffer b = copy_out(**encoded);
  free_output(*encoded);
  return b;
}

// (kind, flags, value, span) of every record, for comparing layouts at a glance.
std::vector<std::tuple<int, int, uint32_t, uint32_t>> layout(const Buffer& b) {
  std::vector<std::tuple<int, int, uint32_t, uint32_t>> out;
  for (const QuillowRecord& r : b.records) out.emplace_back(r.kind, r.flags, r.value, r.span);
  return out;
}

// Trees that the output copies unchanged from the input come back as one record each, naming
// the tree received; a group with anything changed inside is written out, down to its unchanged
// subtrees, and counts only the records written for it.
TEST(BridgeEncoding, UnchangedInputTreesAreHandedBackByReference) {
  SymbolScope scope;
  const TokenStream item = call_with_groups();
  const uint32_t spans = max_span(item) + 1;
  const ReceivedTrees received(spans, {TokenSlice(), item});
  constexpr int kGroup = QUILLOW_KIND_GROUP, kIdent = QUILLOW_KIND_IDENT;
  constexpr int kPunct = QUILLOW_KIND_PUNCT, kReuse = QUILLOW_FLAG_REUSE;

  // The item as received: three trees, three records.
  EXPECT_EQ(layout(encode_reusing(item, received)),
            (decltype(layout({}))(
                {{kIdent, kReuse, 0, 1}, {kGroup, kReuse, 0, 2}, {kGroup, kReuse, 0, 11}})));

  // `a` renamed: the parentheses are written, `,` and `[ b ]` still reused; a copy of `{ c }`
  // placed twice is reused twice, and a token of the core's own is written.
  TokenStream changed(item);
  changed.records_vector()[2].value = intern("renamed").id;
  const Token* c = item.records_vector().data() + 7;
  changed.group(Delimiter::Brace, TokenSlice(c, c + 1), Span{11}, Span{12}, Span{13});
  changed.ident("g", Span::call_site());
  Buffer b = encode_reusing(changed, received);
  EXPECT_EQ(layout(b), (decltype(layout({}))({{kIdent, kReuse, 0, 1},
                                              {kGroup, 0, 3, 2},
                                              {kIdent, 0, 0, 5},
                                              {kPunct, kReuse, 0, 6},
                                              {kGroup, kReuse, 0, 7},
                                              {kGroup, kReuse, 0, 11},
                                              {kGroup, kReuse, 0, 11},
                                              {kIdent, 0, 0, 0}})));
  EXPECT_EQ(b.text.substr(b.records[2].text_offset, b.records[2].text_len), "renamed");

  // A change of spacing is a change; without the table nothing is reused.
  TokenStream respaced(item);
  respaced.records_vector()[3].flags = Token::kJoint;
  EXPECT_EQ(std::get<1>(layout(encode_reusing(respaced, received))[3]), QUILLOW_FLAG_JOINT);
  EXPECT_EQ(encode(item).records.size(), item.records());

  // Two input trees with one span id: neither can be named.
  TokenStream twice;
  twice.ident("x", Span{1}).ident("y", Span{1});
  const ReceivedTrees ambiguous(2, {twice});
  EXPECT_EQ(layout(encode_reusing(twice, ambiguous)),
            (decltype(layout({}))({{kIdent, 0, 0, 1}, {kIdent, 0, 0, 1}})));
}

// A valid buffer of `a ( b , "s" )`, broken one way per case.
TEST(BridgeEncoding, MalformedBuffersAreRejected) {
  SymbolScope scope;
  TokenStream inner;
  inner.ident("b", Span{2}).punct(',', Spacing::Alone, Span{3});
  inner.literal(LitKind::Str, intern("\"s\""), Span{4});
  TokenStream ts;
  ts.ident("a", Span{1}).group(Delimiter::Parenthesis, inner, Span{5}, Span{6}, Span{7});
  ts.punct(';', Spacing::Alone, Span{1});
  const Buffer good = encode(ts);
  ASSERT_TRUE(decode_tokens(good.view(), 8).ok());
  // Indexes: 0 `a`, 1 group, 2 `b`, 3 `,`, 4 "s", 5 `;`.
  struct Case {
    const char* what;
    void (*mutate)(Buffer&);
  };
  const Case cases[] = {
      {"unknown kind", [](Buffer& b) { b.records[0].kind = 7; }},
      {"reserved byte set", [](Buffer& b) { b.records[0].reserved = 1; }},
      {"joint flag on an identifier", [](Buffer& b) { b.records[0].flags = QUILLOW_FLAG_JOINT; }},
      {"raw flag on punctuation", [](Buffer& b) { b.records[3].flags = QUILLOW_FLAG_RAW_IDENT; }},
      {"unknown delimiter", [](Buffer& b) { b.records[1].sub = 4; }},
      {"text past the blob", [](Buffer& b) { b.records[0].text_len = 100; }},
      {"text offset overflowing",
       [](Buffer& b) {
         b.records[0].text_offset = UINT32_MAX;
         b.records[0].text_len = 2;
       }},
      {"identifier that is no identifier",
       [](Buffer& b) { b.text[b.records[0].text_offset] = '1'; }},
      {"identifier not UTF-8", [](Buffer& b) { b.text[b.records[0].text_offset] = '\xc3'; }},
      {"empty identifier", [](Buffer& b) { b.records[0].text_len = 0; }},
      {"raw `self`",
       [](Buffer& b) {
         b.text += "self";
         b.records[0].text_offset = static_cast<uint32_t>(b.text.size() - 4);
         b.records[0].text_len = 4;
         b.records[0].flags = QUILLOW_FLAG_RAW_IDENT;
       }},
      {"punctuation that is a letter", [](Buffer& b) { b.records[3].value = 'x'; }},
      {"punctuation NUL", [](Buffer& b) { b.records[3].value = 0; }},
      {"punctuation beyond ASCII", [](Buffer& b) { b.records[3].value = 0x2C + 0x100; }},
      {"literal that is no literal", [](Buffer& b) { b.text[b.records[4].text_offset] = 'x'; }},
      {"group running past the buffer", [](Buffer& b) { b.records[1].value = 5; }},
      {"group running past its parent",
       [](Buffer& b) {
         // `,` made a group of two would swallow `;`, which is outside the parenthesis.
         b.records[3].kind = QUILLOW_KIND_GROUP;
         b.records[3].value = 2;
       }},
      {"span id outside the table", [](Buffer& b) { b.records[2].span = 8; }},
      {"open span outside the table", [](Buffer& b) { b.records[1].open = 1000; }},
      {"close span outside the table", [](Buffer& b) { b.records[1].close = UINT32_MAX; }},
  };
  for (const Case& c : cases) {
    Buffer b = good;
    c.mutate(b);
    Result<TokenStream> r = decode_tokens(b.view(), 8);
    ASSERT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(r.error().text(), msg::bridge_malformed_tokens) << c.what;
    EXPECT_EQ(r.error().span(), Span::call_site()) << c.what;
  }
  QuillowTokens null_records{nullptr, 3, nullptr, 0};
  EXPECT_FALSE(decode_tokens(null_records, 8).ok());
  QuillowTokens empty{nullptr, 0, nullptr, 0};
  EXPECT_TRUE(decode_tokens(empty, 1).ok());
}

// Random damage to a valid buffer: each result is either rejected or decodes to a stream that
// encodes back to the very same records, and nothing reads outside the buffer (which the
// sanitizer build checks).
TEST(BridgeEncoding, DamagedBuffersAreRejectedOrReadConsistently) {
  SymbolScope scope;
  TokenStream ts = every_kind();
  const uint32_t spans = max_span(ts) + 1;
  const Buffer good = encode(ts);
  std::mt19937 rng(12345);
  int rejected = 0;
  for (int round = 0; round < 20000; ++round) {
    Buffer b = good;
    auto* bytes = reinterpret_cast<uint8_t*>(b.records.data());
    size_t size = b.records.size() * sizeof(QuillowRecord);
    for (int flips = 1 + static_cast<int>(rng() % 3); flips > 0; --flips) {
      uint8_t& byte = bytes[rng() % size];
      byte = (rng() % 2) ? static_cast<uint8_t>(rng())
                         : static_cast<uint8_t>(byte ^ (1u << (rng() % 8)));
    }
    Result<TokenStream> r = decode_tokens(b.view(), spans);
    if (!r) {
      ++rejected;
      continue;
    }
    Buffer again = encode(*r);
    ASSERT_EQ(again.records.size(), b.records.size()) << round;
    for (size_t i = 0; i < b.records.size(); ++i) {
      ASSERT_EQ(again.records[i].kind, b.records[i].kind) << round;
      ASSERT_EQ(again.records[i].value, b.records[i].value) << round;
      ASSERT_EQ(again.records[i].span, b.records[i].span) << round;
    }
  }
  // Most damage must be noticed; a decoder that accepted everything would fail here.
  EXPECT_GT(rejected, 10000);
}

TokenStream identity(TokenSlice, TokenSlice item) {
  return TokenStream(item);
}
TokenStream throws_runtime_error(TokenSlice, TokenSlice) {
  throw std::runtime_error("boom");
}
TokenStream throws_int(TokenSlice, TokenSlice) {
  throw 42;
}
TokenStream returns_unknown_span(TokenSlice, TokenSlice item) {
  TokenStream ts(item);
  ts.punct(';', Spacing::Alone, Span{2});
  return ts;
}
TokenStream returns_bad_ident(TokenSlice, TokenSlice) {
  TokenStream ts;
  ts.ident(intern("not an identifier"), Span{1});
  return ts;
}

// The output of `expand_guarded`, decoded against the given span table size, then freed.
TokenStream run(const QuillowInput* input, ExpandFn fn, uint32_t span_count) {
  QuillowOutput* out = expand_guarded(input, fn);
  EXPECT_NE(out, nullptr);
  if (out == nullptr) return {};
  EXPECT_EQ(out->abi_version, QUILLOW_ABI_VERSION);
  Buffer b = copy_out(*out);
  free_output(out);
  Result<TokenStream> ts = decode_tokens(b.view(), span_count);
  EXPECT_TRUE(ts.ok());
  return ts ? *ts : TokenStream();
}

TokenStream compile_error_at_call_site(std::string_view text) {
  return compile_error_tokens(Error(Span::call_site(), std::string(text)));
}

TEST(BridgeExpand, ItemGoesThroughAndArgumentsAreRead) {
  SymbolScope scope;
  TokenStream item = every_kind();
  TokenStream args;
  args.ident("level", Span{1}).punct('=', Spacing::Alone, Span{2});
  args.literal(LitKind::Str, intern("\"info\""), Span{3});
  Buffer a = encode(args), i = encode(item);
  uint32_t spans = max_span(item) + 1;
  QuillowInput input{QUILLOW_ABI_VERSION, spans, a.view(), i.view(), 0};
  expect_same(run(&input, &identity, spans), item);
}

// The exported calls: the same guarded path, bound to the real entry. Checked with input the
// entry never sees, so that the test does not depend on what the entry makes of an item.
TEST(BridgeExpand, ExportedCallsGuardTheRealEntry) {
  SymbolScope scope;
  QuillowInput input{QUILLOW_ABI_VERSION + 1, 1, QuillowTokens{}, QuillowTokens{}, 0};
  QuillowOutput* out = quillow_expand(&input);
  ASSERT_NE(out, nullptr);
  Buffer b = copy_out(*out);
  quillow_free(out);
  quillow_free(nullptr);
  Result<TokenStream> back = decode_tokens(b.view(), 1);
  ASSERT_TRUE(back.ok());
  expect_same(*back, compile_error_tokens(
                         Error(Span::call_site(), std::string(msg::bridge_malformed_tokens))));
  EXPECT_STREQ(quillow_internal_failure_message(), std::string(msg::internal_failure).c_str());
}

TEST(BridgeExpand, FailuresBecomeOneCompileErrorAtTheCallSite) {
  SymbolScope scope;
  TokenStream item;
  item.ident("f", Span{1});
  Buffer i = encode(item);
  QuillowInput input{QUILLOW_ABI_VERSION, 2, QuillowTokens{}, i.view(), 0};

  const TokenStream internal = compile_error_at_call_site(msg::internal_failure);
  expect_same(run(&input, &throws_runtime_error, 2), internal);
  expect_same(run(&input, &throws_int, 2), internal);
  expect_same(run(&input, &returns_bad_ident, 2), internal);
  expect_same(run(&input, &returns_unknown_span, 2), internal);

  const TokenStream malformed = compile_error_at_call_site(msg::bridge_malformed_tokens);
  expect_same(run(nullptr, &identity, 2), malformed);
  QuillowInput wrong_version = input;
  wrong_version.abi_version = QUILLOW_ABI_VERSION + 1;
  expect_same(run(&wrong_version, &identity, 2), malformed);
  QuillowInput span_out_of_table = input;
  span_out_of_table.span_count = 1;
  expect_same(run(&span_out_of_table, &identity, 2), malformed);
  Buffer bad_args = encode(item);
  bad_args.records[0].kind = 9;
  QuillowInput malformed_args{QUILLOW_ABI_VERSION, 2, bad_args.view(), i.view(), 0};
  expect_same(run(&malformed_args, &identity, 2), malformed);
}

// Nesting costs heap on both paths, never stack: a hundred thousand groups inside one another.
TEST(BridgeExpand, DeepNestingNeedsNoRecursion) {
  SymbolScope scope;
  constexpr uint32_t kDepth = 100000;
  Buffer b;
  b.records.resize(kDepth + 1);
  for (uint32_t d = 0; d < kDepth; ++d) {
    QuillowRecord& r = b.records[d];
    r.kind = QUILLOW_KIND_GROUP;
    r.sub = d % 4;
    r.value = kDepth - d;
    r.span = r.open = r.close = d % 3;
  }
  b.text = "x";
  b.records[kDepth] = QuillowRecord{QUILLOW_KIND_IDENT, 0, 0, 0, 0, 0, 1, 1, 1, 1};
  QuillowInput input{QUILLOW_ABI_VERSION, 3, QuillowTokens{}, b.view(), 0};
  QuillowOutput* out = expand_guarded(&input, &identity);
  ASSERT_NE(out, nullptr);
  Buffer back = copy_out(*out);
  free_output(out);
  ASSERT_EQ(back.records.size(), b.records.size());
  for (size_t k = 0; k < b.records.size(); ++k) {
    ASSERT_EQ(back.records[k].kind, b.records[k].kind) << k;
    ASSERT_EQ(back.records[k].value, b.records[k].value) << k;
    ASSERT_EQ(back.records[k].span, b.records[k].span) << k;
  }
  // One group whose extent is one record too long is still caught at any depth.
  b.records[kDepth - 1].value = 2;
  EXPECT_FALSE(decode_tokens(b.view(), 3).ok());
}

// The option reaches the encoding through the guarded call; unknown options are malformed.
TEST(BridgeExpand, TheReuseOptionIsHonouredAndCheckedThroughTheGuard) {
  SymbolScope scope;
  const TokenStream item = call_with_groups();
  Buffer i = encode(item);
  const uint32_t spans = max_span(item) + 1;
  QuillowInput input{QUILLOW_ABI_VERSION, spans, QuillowTokens{}, i.view(), QUILLOW_INPUT_REUSE};
  QuillowOutput* out = expand_guarded(&input, &identity);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->tokens.record_count, 3u);
  for (size_t k = 0; k < 3; ++k) EXPECT_EQ(out->tokens.records[k].flags, QUILLOW_FLAG_REUSE);
  free_output(out);

  input.options = 2;
  expect_same(run(&input, &identity, spans),
              compile_error_at_call_site(msg::bridge_malformed_tokens));
}

// The Rust side may send a function's body as its brace group alone, without content, and then
// needs the real entry to hand that group back by reuse exactly once; otherwise it expands the
// item again in full. Ordinary functions must take the single expansion, and only outputs that
// drop the body (a refusal, an error) the second one.
TEST(BridgeExpand, ABodySentWithoutContentComesBackByReuseExactlyOnce) {
  struct Case {
    const char* args;
    const char* item;
    int reuses;
  } cases[] = {
      {"", "fn f(x: u8) -> u8 { x + 1 }", 1},
      {"err, ret", "async fn g(&self, n: u32) -> Result<u32, E> { Ok(n) }", 1},
      {"level = \"debug\", skip(t), fields(a = 1)",
       "/// Doc.\n#[inline] pub(crate) unsafe fn h<T: Clone>(t: T) where T: Copy { let _ = t; }",
       1},
      {"", "fn never() -> ! { loop {} }", 1},
      {"", "const fn k() -> u8 { 1 }", 0},
      {"", "struct S { a: u8 }", 0},
      {"level = ", "fn bad_args() {}", 0},
  };
  for (const Case& c : cases) {
    SymbolScope scope;
    SourceMap map;
    TokenStream args = std::move(lex(map, "args", c.args)).value();
    TokenStream item = std::move(lex(map, "item", c.item)).value();
    std::vector<Token>& tokens = item.records_vector();
    size_t body = 0;
    for (size_t i = 0; i < tokens.size(); i += tokens[i].extent()) body = i;
    ASSERT_TRUE(tokens[body].is_group(Delimiter::Brace)) << c.item;
    tokens.resize(body + 1);
    tokens[body].value = 0;
    Buffer a = encode(args), i = encode(item);
    i.records[body].flags = QUILLOW_FLAG_WITHHELD;
    const uint32_t spans = std::max(max_span(args), max_span(item)) + 1;
    QuillowInput input{QUILLOW_ABI_VERSION, spans, a.view(), i.view(), QUILLOW_INPUT_REUSE};
    QuillowOutput* out = quillow_expand(&input);
    ASSERT_NE(out, nullptr);
    int reuses = 0;
    for (size_t k = 0; k < out->tokens.record_count; ++k) {
      const QuillowRecord& r = out->tokens.records[k];
      reuses += r.span == tokens[body].span.id && (r.flags & QUILLOW_FLAG_REUSE) != 0;
    }
    quillow_free(out);
    EXPECT_EQ(reuses, c.reuses) << c.args << " / " << c.item;
  }
}

// Bodies as the compiler prints them. A body the core may read differently from `{}` must be
// sent in full; the others may go without their content.
TEST(BridgeBody, OnlyBodiesTheCoreCannotReadDifferentlyGoWithoutTheirContent) {
  struct Case {
    const char* printed;
    bool in_async_fn;
    bool may_matter;
  } cases[] = {
      {"{ x + 1 }", false, false},
      // An empty body, which gets braces of its own.
      {"{}", false, true},
      {"{ \n }", true, true},
      {"{ let v = a.wrapping_add(1); spin(); pin_mut! (x); pinned }", false, false},
      {"{ async_trait + asyncs + unpin }", false, false},
      {"{ x; #[inline] fn g() {} }", false, false},
      // Inner attributes and inner doc comments, however printed, in any function.
      {"{ #! [allow(unused_variables)] x }", false, true},
      {"{\n  #![allow(x)]\n}", true, true},
      {"{ #! [doc = \" Inner.\"] x }", true, true},
      {"{ //! Inner.\n x }", true, true},
      // The shapes of a function that returns a future, outside an `async fn` only.
      {"{ Box :: pin(async move { x }) }", false, true},
      {"{ Box :: pin(async move { x }) }", true, false},
      {"{ async { x } }", false, true},
      {"{ async fn run() {} Box :: pin(run()) }", false, true},
      {"{ m! (std :: pin :: pin! (f)) }", false, true},
      {"{ r#pin() }", false, true},
      {"{ 'pin: loop {} }", false, true},
      // Looking everywhere says yes more often, never less.
      {"{ \"async\" }", false, true},
      // Anything that is not a printed block.
      {"", false, true},
      {"(x)", false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(body_may_matter(c.printed, c.in_async_fn), c.may_matter)
        << c.printed << (c.in_async_fn ? " in an async fn" : "");
    std::string_view s(c.printed);
    EXPECT_EQ(quillow_body_may_matter(reinterpret_cast<const uint8_t*>(s.data()), s.size(),
                                      c.in_async_fn ? 1 : 0),
              c.may_matter ? 1u : 0u)
        << c.printed;
  }
  EXPECT_EQ(quillow_body_may_matter(nullptr, 0, 0), 1u);
}

}  // namespace
}  // namespace quillow::bridge
