/*
 * Converts the flat records of the C interface into token streams, runs an expansion function on
 * them and flattens the resulting stream again. expand_guarded is the entry: it opens a symbol
 * scope and calls expand_checked, which decodes both inputs, calls the function, checks the span
 * ids of the result and encodes it. Decoding and encoding apply the same identifier and
 * punctuation rules and bound every group by its parent. An error on either path becomes a
 * compile_error stream that goes through the same encoder. The caller owns the finished output
 * until free_output.
 */
#include "bridge/flat.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "syntax/diagnostics.h"
#include "syntax/symbol.h"
#include "syntax/unicode_xid.h"

namespace quillow::bridge {
namespace {

// The characters the compiler accepts as punctuation tokens.
constexpr std::string_view kPunctChars = "=<>!~+-*/%^&|@.,;:#$?'";

// Takes the full 32-bit value of a record, so the ASCII test has to come before the narrowing
// cast: 0x13D would otherwise be cut to 0x3D and pass as `=`.
bool is_punct_char(uint32_t c) {
  return c < 0x80 && c != 0 && kPunctChars.find(static_cast<char>(c)) != std::string_view::npos;
}

bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}

// Steps through whole characters and stops at the first that decode_utf8 reports with length 0.
// Empty text is valid.
bool valid_utf8(std::string_view s) {
  const char* p = s.data();
  const char* end = p + s.size();
  while (p < end) {
    Utf8Char u = decode_utf8(p, end);
    if (u.len == 0) return false;
    p += u.len;
  }
  return true;
}

// Keeps the exclusive end of every group that is open at the current record, so that nesting of
// any depth is checked in one loop. `limit` is where the innermost open group (or the buffer)
// ends: no tree may run past it.
class Nesting {
 public:
  explicit Nesting(size_t total) : total_(total) {}
  // Must be called for each index in turn, before limit() or open(), because an end is recognized
  // by equality only. The loop matters when groups end together: a group at 0 with 2 records that
  // holds a group at 1 with 1 record puts 3 on the stack twice, and both leave at index 3.
  void advance_to(size_t i) {
    while (!ends_.empty() && ends_.back() == i) ends_.pop_back();
  }
  size_t limit() const { return ends_.empty() ? total_ : ends_.back(); }
  // Opens a group at `i` with `content` records; false when it would run past its parent.
  bool open(size_t i, uint64_t content) {
    // Compares with the room that is left instead of adding first, so a huge count cannot wrap.
    // With a limit of 5 and a group at 2, at most 2 records of content fit. The subtraction cannot
    // go below zero as long as advance_to(i) has run and `i` is inside the buffer.
    if (content > limit() - i - 1) return false;
    ends_.push_back(i + 1 + static_cast<size_t>(content));
    return true;
  }

 private:
  size_t total_;
  std::vector<size_t> ends_;
};

// For faults in what was received; internal() below is for faults in what the expansion produced
// and for exceptions.
Error malformed() {
  return Error(Span::call_site(), std::string(msg::bridge_malformed_tokens));
}
Error internal() {
  return Error(Span::call_site(), std::string(msg::internal_failure));
}

// The text a record points at, or none when the range leaves the blob or is not UTF-8.
std::optional<std::string_view> record_text(const QuillowTokens& in, const QuillowRecord& r) {
  // Summed in 64 bits: an offset and a length near the 32-bit maximum would wrap to a small end
  // and pass the check.
  uint64_t end = static_cast<uint64_t>(r.text_offset) + r.text_len;
  if (end > in.text_len || (r.text_len != 0 && in.text == nullptr)) return std::nullopt;
  std::string_view s(reinterpret_cast<const char*>(in.text) + r.text_offset, r.text_len);
  if (!valid_utf8(s)) return std::nullopt;
  return s;
}

// Turns one record into a token, or into nothing when a field breaks the rules of its kind. Span
// ids and the extent of a group are not checked here; decode_tokens does both.
std::optional<Token> decode_record(const QuillowTokens& in, const QuillowRecord& r) {
  switch (r.kind) {
    case QUILLOW_KIND_IDENT: {
      if ((r.flags & ~QUILLOW_FLAG_RAW_IDENT) != 0 || r.sub != 0 || r.value != 0) return {};
      auto text = record_text(in, r);
      bool raw = (r.flags & QUILLOW_FLAG_RAW_IDENT) != 0;
      if (!text || !valid_identifier(*text, raw)) return {};
      return Token::ident(intern(*text), Span{r.span}, raw);
    }
    case QUILLOW_KIND_PUNCT: {
      if ((r.flags & ~QUILLOW_FLAG_JOINT) != 0 || r.sub != 0 || r.text_len != 0) return {};
      if (!is_punct_char(r.value)) return {};
      bool joint = (r.flags & QUILLOW_FLAG_JOINT) != 0;
      return Token::punct(static_cast<char>(r.value), joint ? Spacing::Joint : Spacing::Alone,
                          Span{r.span});
    }
    case QUILLOW_KIND_LITERAL: {
      if (r.flags != 0 || r.value != 0) return {};
      auto text = record_text(in, r);
      if (!text) return {};
      // The kind comes from the text alone; whatever the sender put in `sub` is ignored.
      auto kind = classify_literal(*text);
      if (!kind) return {};
      return Token::literal(*kind, intern(*text), Span{r.span});
    }
    case QUILLOW_KIND_GROUP: {
      // An exact comparison, so the withheld flag combined with any other flag is refused below,
      // as is a withheld group that claims content.
      bool withheld = r.flags == QUILLOW_FLAG_WITHHELD;
      if ((r.flags != 0 && !withheld) || (withheld && r.value != 0) || r.sub > QUILLOW_DELIM_NONE ||
          r.text_len != 0)
        return {};
      Token t;
      t.kind = TokenKind::Group;
      t.flags = withheld ? Token::kWithheld : 0;
      t.sub = r.sub;
      t.value = r.value;
      t.span = Span{r.span};
      t.open = Span{r.open};
      t.close = Span{r.close};
      return t;
    }
    default:
      return {};
  }
}

// Rust has no raw form of these names.
bool valid_raw_name(std::string_view text) {
  return text != "_" && text != "self" && text != "Self" && text != "super" && text != "crate";
}

}  // namespace

bool valid_identifier(std::string_view text, bool raw) {
  if (text.empty()) return false;
  if (raw && !valid_raw_name(text)) return false;
  // The compiler hands `$crate` to a macro as an identifier; it may only come back as received.
  if (text == "$crate") return !raw;
  const char* p = text.data();
  const char* end = p + text.size();
  bool first = true;
  while (p < end) {
    Utf8Char u = decode_utf8(p, end);
    if (u.len == 0) return false;
    char32_t c = u.c;
    bool ok;
    if (c < 0x80) {
      bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
      // Digits may follow but not lead: `a1` passes and `1a` does not.
      ok = alpha || (!first && c >= '0' && c <= '9');
    } else {
      ok = first ? is_xid_start(c) : is_xid_continue(c);
    }
    if (!ok) return false;
    first = false;
    p += u.len;
  }
  return true;
}

// Tells the kind from the leading characters, and for decimal numbers from what follows the
// digits. It does not look for a closing quote or check escapes, so a result names a kind and does
// not prove that the literal is complete.
std::optional<LitKind> classify_literal(std::string_view t) {
  if (t.empty()) return std::nullopt;
  // A negative number can be one literal token (`-1`), e.g. one made by another macro with
  // `Literal::i32_unsuffixed(-1)`.
  if (t[0] == '-') {
    // Only a number may follow the minus sign, which is then dropped so that the digit rules below
    // see `1` for `-1`.
    if (t.size() < 2 || !is_ascii_digit(t[1])) return std::nullopt;
    t.remove_prefix(1);
  }
  auto next_is = [&](size_t i, std::string_view set) {
    return t.size() > i && set.find(t[i]) != std::string_view::npos;
  };
  char c = t[0];
  if (is_ascii_digit(c)) {
    if (t.size() > 1 && c == '0' && next_is(1, "xob")) return LitKind::Integer;
    size_t i = 0;
    while (i < t.size() && (is_ascii_digit(t[i]) || t[i] == '_')) ++i;
    // The scan above also skips underscores: `1_000u8` stops at index 5 and leaves the suffix
    // `u8`, an integer, while `2.5e-3f64` stops at the point and is a float at once.
    if (i < t.size() && (t[i] == '.' || t[i] == 'e' || t[i] == 'E')) return LitKind::Float;
    // A float type as the suffix makes a float (`2f32`), as in the lexer; any other suffix
    // starting with `f` is an integer's (`2f`, `1fx`).
    std::string_view suffix = t.substr(i);
    if (suffix == "f16" || suffix == "f32" || suffix == "f64" || suffix == "f128")
      return LitKind::Float;
    return LitKind::Integer;
  }
  if (t.size() < 2) return std::nullopt;
  switch (c) {
    case '\'':
      return LitKind::Char;
    case '"':
      return LitKind::Str;
    case 'r':
      if (next_is(1, "\"#")) return LitKind::StrRaw;
      return std::nullopt;
    case 'b':
      if (next_is(1, "'")) return LitKind::Byte;
      if (next_is(1, "\"")) return LitKind::ByteStr;
      if (next_is(1, "r") && next_is(2, "\"#")) return LitKind::ByteStrRaw;
      return std::nullopt;
    case 'c':
      if (next_is(1, "\"")) return LitKind::CStr;
      if (next_is(1, "r") && next_is(2, "\"#")) return LitKind::CStrRaw;
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

// Makes one token per record in the same preorder, so a group's count keeps its meaning. The first
// bad record rejects the whole stream. A null record array is accepted only with a count of 0.
Result<TokenStream> decode_tokens(const QuillowTokens& in, uint32_t span_count) {
  if (in.record_count != 0 && in.records == nullptr) return malformed();
  TokenStream out;
  std::vector<Token>& tokens = out.records_vector();
  tokens.reserve(in.record_count);
  Nesting nesting(in.record_count);
  for (size_t i = 0; i < in.record_count; ++i) {
    // Closes finished groups first, so that the open() below measures against the group that
    // really encloses this record.
    nesting.advance_to(i);
    const QuillowRecord& r = in.records[i];
    if (r.reserved != 0 || r.span >= span_count || r.open >= span_count || r.close >= span_count)
      return malformed();
    std::optional<Token> t = decode_record(in, r);
    if (!t) return malformed();
    if (t->is_group() && !nesting.open(i, t->value)) return malformed();
    tokens.push_back(*t);
  }
  return out;
}

namespace {
// Marks a span id that more than one received tree carries: neither can be told apart.
const Token kTakenTwice{};
}  // namespace

// Indexes every token of the streams by span id, nested ones included, since group content lies in
// the same array. The table holds pointers into the streams, which must stay alive and unchanged
// while it is used.
ReceivedTrees::ReceivedTrees(uint32_t span_count, std::initializer_list<TokenSlice> streams)
    : by_span_(span_count, nullptr) {
  for (TokenSlice stream : streams) {
    for (const Token* t = stream.data(); t != stream.data() + stream.records(); ++t) {
      if (t->span.id >= by_span_.size()) continue;
      const Token*& slot = by_span_[t->span.id];
      // The second tree with an id replaces the pointer by the marker, and further ones leave the
      // marker there. It is recognized by its address, not by its content.
      slot = slot == nullptr ? t : &kTakenTwice;
    }
  }
}

bool ReceivedTrees::is_received(const Token* t) const {
  if (t->span.id >= by_span_.size()) return false;
  const Token* in = by_span_[t->span.id];
  // Equal kind and value also mean equal content counts for groups, so the comparison below covers
  // the same number of tokens on both sides.
  if (in == nullptr || in == &kTakenTwice || in->kind != t->kind || in->value != t->value)
    return false;
  // Tokens are plain records without padding, so an unchanged tree is equal byte for byte:
  // kinds, flags, interned texts, and every span of its content.
  static_assert(std::has_unique_object_representations_v<Token>);
  return std::memcmp(in, t, sizeof(Token) * t->extent()) == 0;
}

// Flattens a stream in preorder; with `received` given, each unchanged input tree shrinks to a
// single reuse record. The caller owns the result and releases it with free_output.
Result<QuillowOutput*> encode_tokens(TokenSlice tokens, const ReceivedTrees* received) {
  size_t n = tokens.records();
  std::vector<QuillowRecord> records;
  records.reserve(n);
  std::string text;
  // The groups being written: their record, and where their content ends in `tokens`.
  struct Open {
    // An index into `records`, while `end` is one into `tokens`; the two drift apart once a reused
    // group has been collapsed.
    size_t record;
    size_t end;
  };
  std::vector<Open> open;
  const Token* in = tokens.data();
  size_t i = 0;
  auto close_groups = [&] {
    while (!open.empty() && open.back().end == i) {
      // The count can be known only now. A group with 5 tokens of content, one plain token and a
      // reused group of extent 4, gets 2 records, so its value becomes 2.
      records[open.back().record].value =
          static_cast<uint32_t>(records.size() - open.back().record - 1);
      open.pop_back();
    }
  };
  while (i < n) {
    close_groups();
    const Token& t = in[i];
    size_t limit = open.empty() ? n : open.back().end;
    // Groups ending at `i` are already closed, so the limit lies beyond `i` and the subtraction
    // cannot wrap.
    if (t.is_group() && t.value > limit - i - 1) return internal();
    // The new record starts zeroed, which leaves the fields a kind does not use at 0, as the
    // interface demands.
    QuillowRecord& r = records.emplace_back();
    r.kind = static_cast<uint8_t>(t.kind);
    r.span = t.span.id;
    r.open = t.open.id;
    r.close = t.close.id;
    if (received != nullptr && received->is_received(&t)) {
      r.flags = QUILLOW_FLAG_REUSE;
      // Skips the content along with the group, as the receiver still has the whole tree.
      i += t.extent();
      continue;
    }
    std::string_view written;
    switch (t.kind) {
      case TokenKind::Ident:
        written = t.symbol().text();
        if (!valid_identifier(written, t.is_raw())) return internal();
        r.flags = t.is_raw() ? QUILLOW_FLAG_RAW_IDENT : 0;
        break;
      case TokenKind::Punct:
        if (!is_punct_char(t.value)) return internal();
        r.flags = t.spacing() == Spacing::Joint ? QUILLOW_FLAG_JOINT : 0;
        r.value = t.value;
        break;
      case TokenKind::Literal:
        written = t.symbol().text();
        if (written.empty() || !valid_utf8(written)) return internal();
        r.sub = t.sub;
        break;
      case TokenKind::Group:
        if (t.sub > QUILLOW_DELIM_NONE) return internal();
        r.sub = t.sub;
        open.push_back({records.size() - 1, i + 1 + static_cast<size_t>(t.value)});
        break;
      default:
        return internal();
    }
    if (!written.empty()) {
      if (text.size() + written.size() > UINT32_MAX) return internal();
      r.text_offset = static_cast<uint32_t>(text.size());
      r.text_len = static_cast<uint32_t>(written.size());
      text.append(written);
    }
    ++i;
  }
  // Groups that reach the end of the stream have no later token to trigger their closing.
  close_groups();
  auto out_records = std::make_unique<QuillowRecord[]>(records.size());
  std::copy(records.begin(), records.end(), out_records.get());
  auto blob = std::make_unique<uint8_t[]>(text.size());
  std::copy(text.begin(), text.end(), blob.get());
  // The last allocation comes before the first release(), so an exception from any of them leaks
  // nothing.
  auto out = std::make_unique<QuillowOutput>();
  out->abi_version = QUILLOW_ABI_VERSION;
  out->tokens.records = out_records.release();
  out->tokens.record_count = records.size();
  out->tokens.text = blob.release();
  out->tokens.text_len = text.size();
  return out.release();
}

// Mirrors the allocations at the end of encode_tokens: two arrays and the struct that points to
// them.
void free_output(QuillowOutput* output) noexcept {
  if (output == nullptr) return;
  delete[] const_cast<QuillowRecord*>(output->tokens.records);
  delete[] const_cast<uint8_t*>(output->tokens.text);
  delete output;
}

namespace {

Result<QuillowOutput*> expand_checked(const QuillowInput* input, ExpandFn fn) {
  // A span count of 0 is refused because id 0, the call site, must always exist.
  if (input == nullptr || input->abi_version != QUILLOW_ABI_VERSION || input->span_count == 0 ||
      (input->options & ~QUILLOW_INPUT_REUSE) != 0)
    return malformed();
  Result<TokenStream> args = decode_tokens(input->args, input->span_count);
  if (!args) return std::move(args).error();
  Result<TokenStream> item = decode_tokens(input->item, input->span_count);
  if (!item) return std::move(item).error();
  TokenStream result = fn(*args, *item);
  // The core can only refer to spans it was given; any other id is a fault of the core.
  for (const Token& t : result.records_vector()) {
    if (std::max({t.span.id, t.open.id, t.close.id}) >= input->span_count) return internal();
  }
  if ((input->options & QUILLOW_INPUT_REUSE) == 0) return encode_tokens(result);
  // Points into `args` and `item`, which therefore have to live until encoding is done.
  ReceivedTrees received(input->span_count, {*args, *item});
  return encode_tokens(result, &received);
}

// Encodes without received trees, so the error is written out in full. Null means that even this
// failed.
QuillowOutput* error_output(const Error& e) {
  Result<QuillowOutput*> out = encode_tokens(compile_error_tokens(e));
  return out ? *out : nullptr;
}

}  // namespace

QuillowOutput* expand_guarded(const QuillowInput* input, ExpandFn fn) noexcept {
  try {
    SymbolScope scope;
    Result<QuillowOutput*> out = expand_checked(input, fn);
    if (out) return *out;
    // Still inside the scope of the first attempt, because the error tokens carry interned text
    // too.
    return error_output(out.error());
  } catch (...) {
    // Falls through to the fixed error below; nothing may unwind into the compiler.
  }
  try {
    // The first scope was closed when the exception left its block, so this attempt starts with a
    // fresh one.
    SymbolScope scope;
    return error_output(internal());
  } catch (...) {
    return nullptr;
  }
}

}  // namespace quillow::bridge
