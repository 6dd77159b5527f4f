#include "tests/support/fuzz_checks.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "bridge/abi.h"
#include "bridge/flat.h"
#include "src/expand/item_fn.h"
#include "src/lib/entry.h"
#include "syntax/diagnostics.h"
#include "syntax/lexer.h"
#include "syntax/source_map.h"
#include "syntax/symbol.h"
#include "syntax/tree/parse.h"
#include "tests/support/parse_fixture.h"

namespace quillow::testing {
namespace {

std::string with_context(std::string_view what, std::string_view problem) {
  return std::string(what) + ": " + std::string(problem);
}

// The bridge must be able to hand `tokens` to the compiler; the output is released at once.
std::string check_encodes(TokenSlice tokens) {
  Result<QuillowOutput*> out = bridge::encode_tokens(tokens);
  if (!out) return "the bridge cannot encode the tokens: " + out.error().text();
  bridge::free_output(*out);
  return "";
}

std::string check_tree(std::string_view what, const Result<Syntax>& parsed, TokenSlice input) {
  if (!parsed) return "";
  std::string broken = check_invariants(parsed->root(), input);
  return broken.empty() ? "" : with_context(what, broken);
}

// `text` with CR LF read as LF until none is left. The lexer reads each CR LF pair of a literal
// as LF once, as the compiler does, so `"\<LF><CR><CR><LF>"` keeps a CR LF pair that a second
// reading folds again. A CR can only stand in the whitespace that a line continuation skips
// (anywhere else in a literal it is an error), so the folding never changes a value.
std::string fold_newlines(std::string_view text) {
  std::string s(text);
  for (size_t at; (at = s.find("\r\n")) != std::string::npos;) s.erase(at, 1);
  return s;
}

// Printed tokens read back the same: equal records, literal texts compared after folding.
bool same_after_printing(TokenSlice a, TokenSlice b) {
  if (same_tokens(a, b)) return true;
  if (a.records() != b.records()) return false;
  for (size_t i = 0; i < a.records(); ++i) {
    const Token& x = a.data()[i];
    const Token& y = b.data()[i];
    // One record each: a group's record compares its kind, delimiter and extent only.
    if (same_tokens(TokenSlice(&x, &x + 1), TokenSlice(&y, &y + 1))) continue;
    if (!x.is_literal() || !y.is_literal() || x.sub != y.sub ||
        fold_newlines(x.symbol().text()) != fold_newlines(y.symbol().text()))
      return false;
  }
  return true;
}

}  // namespace

std::string check_lex(std::string_view text) {
  SymbolScope scope;
  SourceMap map;
  Result<TokenStream> first = lex(map, "fuzz.rs", std::string(text));
  if (!first) return "";
  std::string printed = to_string(*first);
  Result<TokenStream> second = lex(map, "printed.rs", printed);
  if (!second) return "printed tokens do not lex: " + second.error().text() + " in " + printed;
  if (!same_after_printing(*first, *second))
    return "printed tokens lex to other tokens: " + printed;
  return "";
}

std::string check_parse(std::string_view text) {
  SymbolScope scope;
  SourceMap map;
  Result<TokenStream> tokens = lex(map, "fuzz.rs", std::string(text));
  if (!tokens) return "";
  std::string broken = check_tree("parse_file", parse_file(*tokens), *tokens);
  if (!broken.empty()) return broken;
  broken = check_tree("parse_fn_item", parse_fn_item(*tokens), *tokens);
  if (!broken.empty()) return broken;
  // The lenient parse has no printing invariant of its own; it must only come back.
  (void)parse_maybe_item_fn(*tokens);
  // One piece parse per input, chosen by its length so that a reported input replays the same.
  auto piece = static_cast<Piece>(text.size() % (static_cast<size_t>(Piece::Block) + 1));
  Result<PieceParse> part = parse_piece(piece, *tokens, Span::call_site());
  if (!part) return "";
  broken = check_invariants(part->syntax.root(), TokenSlice(tokens->slice().data(), part->rest));
  return broken.empty()
             ? ""
             : with_context("piece parse " + std::to_string(static_cast<int>(piece)), broken);
}

ExpandInput split_expand_input(std::string_view data) {
  size_t ff = data.find('\xff');
  if (ff != std::string_view::npos) return {data.substr(0, ff), data.substr(ff + 1)};
  size_t at = 0;
  while (at <= data.size()) {
    size_t eol = data.find('\n', at);
    std::string_view line = data.substr(at, eol == std::string_view::npos ? eol : eol - at);
    if (line == "---") {
      size_t rest = eol == std::string_view::npos ? data.size() : eol + 1;
      return {data.substr(0, at), data.substr(rest)};
    }
    if (eol == std::string_view::npos) break;
    at = eol + 1;
  }
  return {std::string_view(), data};
}

std::string check_well_formed(TokenSlice tokens, size_t span_count) {
  const Token* t = tokens.data();
  size_t n = tokens.records();
  // The exclusive ends of the groups open at the current record, innermost last.
  std::vector<size_t> ends;
  for (size_t i = 0; i < n; ++i) {
    while (!ends.empty() && ends.back() == i) ends.pop_back();
    size_t limit = ends.empty() ? n : ends.back();
    const Token& tok = t[i];
    std::string at = " at record " + std::to_string(i);
    if (std::max({tok.span.id, tok.open.id, tok.close.id}) >= span_count)
      return "unknown span" + at;
    switch (tok.kind) {
      case TokenKind::Ident:
      case TokenKind::Punct:
        break;
      case TokenKind::Literal:
        if (tok.sub > static_cast<uint8_t>(LitKind::CStrRaw)) return "bad literal kind" + at;
        break;
      case TokenKind::Group:
        if (tok.sub > static_cast<uint8_t>(Delimiter::None)) return "bad delimiter" + at;
        if (tok.value > limit - i - 1) return "group runs past its parent" + at;
        ends.push_back(i + 1 + tok.value);
        break;
      default:
        return "bad token kind" + at;
    }
  }
  return "";
}

namespace {

// The tokens with every none-delimited group replaced by its content, which is how they print.
TokenStream without_none_groups(TokenSlice tokens) {
  TokenStream out;
  struct Open {
    const Token* end;
    size_t opened;  // the group in `out`, or kNone for a none-delimited group
  };
  constexpr size_t kNone = static_cast<size_t>(-1);
  std::vector<Open> open;
  auto close_until = [&](const Token* at) {
    while (!open.empty() && open.back().end <= at) {
      if (open.back().opened != kNone) out.close_group(open.back().opened);
      open.pop_back();
    }
  };
  for (const Token* t = tokens.data(); t != tokens.data_end(); ++t) {
    close_until(t);
    if (!t->is_group()) {
      out.push(*t);
    } else if (t->delimiter() == Delimiter::None) {
      open.push_back(Open{t + t->extent(), kNone});
    } else {
      open.push_back(
          Open{t + t->extent(), out.open_group(t->delimiter(), t->span, t->open, t->close)});
    }
  }
  close_until(tokens.data_end());
  return out;
}

// Clears the joint flag of every punctuation character that no punctuation follows in its group,
// the quote of a lifetime excepted. Such a flag has no effect on the program, and printing cannot
// keep it: generated code reuses written commas (`fields(a,?b)` has a joint comma before `?b`,
// which becomes `b = ?..`), and the printed comma reads back as alone.
void drop_idle_joints(TokenStream& ts) {
  std::vector<Token>& t = ts.records_vector();
  std::vector<size_t> ends;  // the exclusive ends of the groups open at the current record
  for (size_t i = 0; i < t.size(); ++i) {
    while (!ends.empty() && ends.back() <= i) ends.pop_back();
    size_t parent_end = ends.empty() ? t.size() : ends.back();
    if (t[i].is_group()) {
      ends.push_back(i + t[i].extent());
    } else if (t[i].is_punct() && !t[i].is_punct('\'') && t[i].spacing() == Spacing::Joint) {
      if (i + 1 >= parent_end || !t[i + 1].is_punct()) t[i].flags &= ~Token::kJoint;
    }
  }
}

// What the command-line expander relies on: the printed expansion lexes back to its tokens.
std::string check_prints(SourceMap& map, TokenSlice out) {
  std::string printed = to_string(out);
  Result<TokenStream> again = lex(map, "expanded.rs", printed);
  if (!again)
    return "the printed expansion does not lex: " + again.error().text() + " in " + printed;
  TokenStream flat = without_none_groups(out);
  drop_idle_joints(flat);
  if (same_tokens(flat, *again)) return "";
  size_t n = std::min(flat.records(), again->records());
  size_t i = 0;
  while (i < n &&
         same_tokens(TokenSlice(&flat.records_vector()[i], &flat.records_vector()[i] + 1),
                     TokenSlice(&again->records_vector()[i], &again->records_vector()[i] + 1)))
    ++i;
  auto around = [i](const TokenStream& ts) {
    std::string s;
    for (size_t k = i; k < std::min(ts.records(), i + 4); ++k) {
      const Token& t = ts.records_vector()[k];
      s += t.is_group() ? "<group>" : to_string(TokenSlice(&t, &t + 1));
      s += t.is_punct() && t.spacing() == Spacing::Joint ? "(joint) " : " ";
    }
    return s;
  };
  return "the printed expansion lexes to other tokens from record " + std::to_string(i) + ": " +
         around(flat) + "became " + around(*again) + "in " + printed;
}

// Well-formed, encodable and printable; and when the item parsed strictly, the expansion (the
// rebuilt function, or a compile error) parses as items too.
std::string check_expansion(SourceMap& map, TokenSlice out, bool item_parses) {
  std::string broken = check_well_formed(out, map.span_count());
  if (broken.empty()) broken = check_encodes(out);
  if (broken.empty()) broken = check_prints(map, out);
  if (broken.empty() && item_parses) {
    // The generated code wraps the body in a few levels of its own, which can take a body near
    // the parser's nesting limit past it; that limit is ours, not the language's.
    Result<Syntax> reparsed = parse_file(out);
    if (!reparsed && reparsed.error().text() != msg::nesting_too_deep)
      broken =
          "the expansion of a function that parses does not parse: " + reparsed.error().text() +
          " in " + to_string(out);
  }
  return broken;
}

}  // namespace

std::string check_expand(std::string_view data, bool again) {
  SymbolScope scope;
  SourceMap map;
  ExpandInput input = split_expand_input(data);
  Result<TokenStream> args = lex(map, "args.rs", std::string(input.args));
  if (!args) return "";
  Result<TokenStream> item = lex(map, "item.rs", std::string(input.item));
  if (!item) return "";
  // The expansion is read back as a file's items, so it must parse only when the function does
  // there too: the annotated function alone may have a trait's parameters without patterns,
  // which a file's function may not.
  bool item_parses = parse_fn_item(*item).ok() && parse_file(*item).ok();
  TokenStream out = expand(*args, *item);
  std::string broken = check_expansion(map, out, item_parses);
  if (!broken.empty()) return with_context("expansion", broken);
  if (!again) return "";
  TokenStream twice = expand(*args, out);
  broken = check_expansion(map, twice, item_parses && parse_fn_item(out).ok());
  return broken.empty() ? "" : with_context("second expansion", broken);
}

namespace {

// The header of a bridge fuzz input, before the records and the text blob.
struct BridgeHeader {
  uint16_t span_count;   // the table size is one more, so the call site always exists
  uint8_t args_records;  // how many of the records form the argument stream
  // Bit 0: also run the guarded expansion. Bit 1: the bytes after the header are an expansion
  // input as text instead (see `check_bridge_from_text`), and the other fields pick a change.
  uint8_t mode;
  uint16_t record_count;  // clipped to the records the input holds
};

struct BridgeBuffer {
  std::vector<QuillowRecord> records;
  const uint8_t* text = nullptr;
  size_t text_len = 0;

  QuillowTokens view(size_t from, size_t to) const {
    return QuillowTokens{records.data() + from, to - from, text, text_len};
  }
};

std::string check_roundtrip(const TokenStream& decoded, uint32_t span_count) {
  Result<QuillowOutput*> out = bridge::encode_tokens(decoded);
  if (!out) return "decoded tokens do not encode: " + out.error().text();
  Result<TokenStream> again = bridge::decode_tokens((*out)->tokens, span_count);
  std::string broken;
  if (!again)
    broken = "encoded tokens do not decode: " + again.error().text();
  else if (!same_tokens_and_spans(decoded, *again))
    broken = "encoded tokens decode to other tokens";
  bridge::free_output(*out);
  return broken;
}

std::string check_guarded(const BridgeBuffer& buf, size_t split, uint32_t span_count) {
  QuillowInput input{QUILLOW_ABI_VERSION, span_count, buf.view(0, split),
                     buf.view(split, buf.records.size()), 0};
  QuillowOutput* out = bridge::expand_guarded(&input, &expand);
  if (out == nullptr) return "the guarded expansion returned no output";
  std::string broken;
  if (out->abi_version != QUILLOW_ABI_VERSION) broken = "the output has another ABI version";
  Result<TokenStream> decoded = bridge::decode_tokens(out->tokens, span_count);
  if (broken.empty() && !decoded) broken = "the guarded output does not decode";
  if (broken.empty()) broken = check_well_formed(*decoded, span_count);
  bridge::free_output(out);
  return broken;
}

// Buffers as the Rust side writes them, from lexed text, with at most one field of one record
// changed: near-valid input reaches past the decoder's first checks far more often than random
// records do. Unchanged buffers must expand through the guard exactly as directly.
std::string check_bridge_from_text(const BridgeHeader& h, std::string_view text) {
  SymbolScope scope;
  SourceMap map;
  ExpandInput input = split_expand_input(text);
  Result<TokenStream> args = lex(map, "args.rs", std::string(input.args));
  if (!args) return "";
  Result<TokenStream> item = lex(map, "item.rs", std::string(input.item));
  if (!item) return "";
  Result<QuillowOutput*> a = bridge::encode_tokens(*args);
  Result<QuillowOutput*> i = bridge::encode_tokens(*item);
  if (!a || !i) {
    if (a) bridge::free_output(*a);
    if (i) bridge::free_output(*i);
    return "lexed tokens do not encode";
  }
  std::vector<QuillowRecord> records((*a)->tokens.records,
                                     (*a)->tokens.records + (*a)->tokens.record_count);
  size_t split = records.size();
  records.insert(records.end(), (*i)->tokens.records,
                 (*i)->tokens.records + (*i)->tokens.record_count);
  // Both streams index one blob: the item's texts follow the arguments'.
  std::string blob(reinterpret_cast<const char*>((*a)->tokens.text), (*a)->tokens.text_len);
  for (size_t k = split; k < records.size(); ++k)
    if (records[k].text_len != 0) records[k].text_offset += static_cast<uint32_t>(blob.size());
  blob.append(reinterpret_cast<const char*>((*i)->tokens.text), (*i)->tokens.text_len);
  bridge::free_output(*a);
  bridge::free_output(*i);

  bool changed = h.args_records != 0 && !records.empty();
  if (changed) {
    QuillowRecord& r = records[h.record_count % records.size()];
    uint32_t x = h.span_count;
    switch (h.args_records % 8) {
      case 0:
        r.kind ^= static_cast<uint8_t>(x);
        break;
      case 1:
        r.flags ^= static_cast<uint8_t>(x);
        break;
      case 2:
        r.sub ^= static_cast<uint8_t>(x);
        break;
      case 3:
        r.value ^= x;
        break;
      case 4:
        r.text_offset ^= x;
        break;
      case 5:
        r.text_len ^= x;
        break;
      case 6:
        r.span ^= x;
        break;
      default:
        r.close ^= x << 16;
        break;
    }
  }
  BridgeBuffer buf;
  buf.records = std::move(records);
  buf.text = reinterpret_cast<const uint8_t*>(blob.data());
  buf.text_len = blob.size();
  auto span_count = static_cast<uint32_t>(map.span_count());
  std::string broken = check_guarded(buf, split, span_count);
  if (!broken.empty() || changed) return broken;

  QuillowInput in{QUILLOW_ABI_VERSION, span_count, buf.view(0, split),
                  buf.view(split, buf.records.size()), 0};
  QuillowOutput* out = bridge::expand_guarded(&in, &expand);
  if (out == nullptr) return "the guarded expansion returned no output";
  Result<TokenStream> through_bridge = bridge::decode_tokens(out->tokens, span_count);
  TokenStream direct = expand(*args, *item);
  if (!through_bridge || !same_tokens_and_spans(*through_bridge, direct))
    broken = "the guarded expansion differs from the direct one";
  bridge::free_output(out);
  return broken;
}

}  // namespace

std::string check_bridge(const uint8_t* data, size_t size) {
  BridgeHeader h{};
  if (size < sizeof h) return "";
  std::memcpy(&h, data, sizeof h);
  data += sizeof h;
  size -= sizeof h;
  if ((h.mode & 2) != 0)
    return check_bridge_from_text(h, std::string_view(reinterpret_cast<const char*>(data), size));
  BridgeBuffer buf;
  size_t count = std::min<size_t>(h.record_count, size / sizeof(QuillowRecord));
  buf.records.resize(count);
  if (count != 0) std::memcpy(buf.records.data(), data, count * sizeof(QuillowRecord));
  buf.text = data + count * sizeof(QuillowRecord);
  buf.text_len = size - count * sizeof(QuillowRecord);
  uint32_t span_count = uint32_t{h.span_count} + 1;
  size_t split = std::min<size_t>(h.args_records, count);

  std::string broken;
  {
    SymbolScope scope;
    Result<TokenStream> decoded = bridge::decode_tokens(buf.view(0, count), span_count);
    if (decoded) {
      broken = check_well_formed(*decoded, span_count);
      if (broken.empty()) broken = check_roundtrip(*decoded, span_count);
    }
  }
  if (broken.empty() && (h.mode & 1) != 0) {
    SymbolScope scope;
    broken = check_guarded(buf, split, span_count);
  }
  return broken;
}

}  // namespace quillow::testing
