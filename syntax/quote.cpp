/*
 * Compiles template text into a flat list of ops and replays that list to write tokens. The
 * constructor lexes the text and has TemplateCompiler fill in ops, texts and hole names, or an
 * error. Each expand_into builds a TemplateExpansion, which matches arguments to holes by name and
 * walks the ops without changing the template. A group or repetition op holds the length of its
 * body, so nesting is just ranges in one array.
 */
#include "syntax/quote.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "syntax/diagnostics.h"
#include "syntax/lexer.h"
#include "syntax/source_map.h"
#include "syntax/symbol.h"

namespace quillow {

TokenSlice QuoteArg::item(size_t i) const {
  switch (kind_) {
    case Kind::Streams:
      return streams_[i].slice();
    case Kind::Slices:
      return slices_[i];
    case Kind::Tokens:
      return TokenSlice(tokens_ + i, tokens_ + i + 1);
    case Kind::Slice:
    case Kind::Token:
      break;
  }
  return single();
}

// Turns the lexed template into ops. Symbols met while lexing belong to a scope that ends with
// the compilation; only their texts are kept.
class TemplateCompiler {
 public:
  explicit TemplateCompiler(Template& t) : t_(t) {}

  // Calls itself for a group's content and hands in_repetition down, so a repetition inside a
  // group of another repetition is still refused.
  void compile(TokenSlice tokens, bool in_repetition) {
    const Token* p = tokens.data();
    const Token* end = tokens.data_end();
    // The error is tested first because a failed compile_dollar leaves p null, which must not be
    // compared or read.
    while (t_.error_.empty() && p < end) {
      if (p->is_punct('$')) {
        p = compile_dollar(p, end, in_repetition);
        continue;
      }
      switch (p->kind) {
        case TokenKind::Ident:
          push(Template::Op::Ident, p->flags & Token::kRawIdent, 0, text_ref(p->symbol()));
          break;
        case TokenKind::Literal:
          push(Template::Op::Literal, 0, p->sub, text_ref(p->symbol()));
          break;
        case TokenKind::Punct: {
          uint8_t flags = p->flags & Token::kJoint;
          // `&$x` lexes with `&` joined to `$`, but what follows it is the inserted value, to
          // which the template does not join anything.
          if (p + 1 < end && p[1].is_punct('$')) flags = 0;
          push(Template::Op::Punct, flags, 0, p->value);
          break;
        }
        case TokenKind::Group: {
          // The length is not known yet, so close fills it in later. The position is an index
          // because pushes can reallocate the vector.
          size_t at = push(Template::Op::Group, 0, p->sub, 0);
          compile(TokenSlice::content(p), in_repetition);
          close(at);
          break;
        }
      }
      p += p->extent();
    }
  }

 private:
  const Token* compile_dollar(const Token* p, const Token* end, bool in_repetition) {
    const Token* q = p + 1;
    if (q < end && q->is_ident()) {
      push(Template::Op::Hole, 0, 0, hole_ref(ident_text(*q)));
      return q + 1;
    }
    if (q < end && q->is_punct('$')) {
      push(Template::Op::Punct, 0, 0, '$');
      return q + 1;
    }
    if (q < end && q->is_group(Delimiter::Parenthesis)) {
      if (in_repetition) return fail("repetitions do not nest");
      const Token* r = q + q->extent();
      char separator = 0;
      // A separator counts only when a mode character follows it. In $( $x ),* the comma is not a
      // mode and the next token is *, so the comma is stored and r moves on to the *.
      if (r < end && r->is_punct() && !is_mode(*r) && r + 1 < end && is_mode(r[1])) {
        separator = r->punct();
        ++r;
      }
      if (r >= end || !is_mode(*r)) return fail("`$( ... )` must end with `*`, `?` or `,*`");
      size_t at = push(Template::Op::Repeat, 0, static_cast<uint8_t>(r->punct()), 0);
      t_.ops_[at].separator = separator;
      compile(TokenSlice::content(q), true);
      close(at);
      return r + 1;
    }
    return fail("`$` must be followed by a name, `$` or `(`");
  }

  static bool is_mode(const Token& t) { return t.is_punct('*') || t.is_punct('?'); }

  const Token* fail(std::string message) {
    t_.error_ = std::move(message);
    return nullptr;
  }

  size_t push(Template::Op::Kind kind, uint8_t flags, uint8_t sub, uint32_t value) {
    t_.ops_.push_back(Template::Op{kind, flags, sub, 0, value});
    return t_.ops_.size() - 1;
  }
  // Counts everything pushed after the op at this index, nested bodies included. A group at index
  // 4 with three ops inside leaves size 8, so its value becomes 8 - 4 - 1 = 3.
  void close(size_t at) { t_.ops_[at].value = static_cast<uint32_t>(t_.ops_.size() - at - 1); }

  // Fixed ids mean the same in every table and are kept as they are. Other texts are copied, once
  // per distinct text, and named by index with the top bit set: index 3 becomes 0x80000003.
  uint32_t text_ref(Symbol s) {
    if (s.id < known_symbol_count()) return s.id;
    std::string text(s.text());
    auto [it, fresh] = texts_.try_emplace(text, static_cast<uint32_t>(t_.texts_.size()));
    if (fresh) t_.texts_.push_back(std::move(text));
    return it->second | Template::kTextBit;
  }

  uint32_t hole_ref(std::string name) {
    for (size_t i = 0; i < t_.holes_.size(); ++i) {
      if (t_.holes_[i] == name) return static_cast<uint32_t>(i);
    }
    t_.holes_.push_back(std::move(name));
    return static_cast<uint32_t>(t_.holes_.size() - 1);
  }

  Template& t_;
  std::unordered_map<std::string, uint32_t> texts_;
};

Template::Template(std::string_view text) {
  // The scope must outlive the compile call below, which reads the texts of the symbols lexed
  // here.
  SymbolScope scope;
  SourceMap map;
  Result<TokenStream> tokens = lex(map, "template", std::string(text));
  if (!tokens.ok()) {
    error_ = tokens.error().text();
    return;
  }
  TemplateCompiler(*this).compile(*tokens, false);
  if (!error_.empty()) ops_.clear();
}

// A small array on the stack, on the heap only for large templates. Outside the anonymous
// namespace because `TemplateExpansion`, a friend of `Template`, holds two.
template <class T>
class SmallBuffer {
 public:
  // Up to 32 entries sit in the object, 33 or more on the heap. data_ may therefore point into the
  // object itself, which must not be copied or moved.
  SmallBuffer(size_t n, T fill) {
    if (n > inline_.size()) {
      heap_.assign(n, fill);
      data_ = heap_.data();
    } else {
      inline_.fill(fill);
      data_ = inline_.data();
    }
  }
  T& operator[](size_t i) { return data_[i]; }

 private:
  std::array<T, 32> inline_;
  std::vector<T> heap_;
  T* data_;
};

namespace {

constexpr size_t kNoItem = static_cast<size_t>(-1);
constexpr uint32_t kUnresolved = static_cast<uint32_t>(-1);

}  // namespace

struct TemplateExpansion {
  using Op = Template::Op;

  // The first argument with a matching name wins. A hole with none stays null, which is an error
  // only if the expansion reaches it. The args must outlive this object, since bound points to
  // them.
  TemplateExpansion(const Template& t, TokenStream& out, Span span, std::span<const QuoteArg> args)
      : t(t),
        out(out),
        span(span),
        bound(t.holes_.size(), nullptr),
        symbols(t.texts_.size(), Symbol{kUnresolved}) {
    for (size_t h = 0; h < t.holes_.size(); ++h) {
      for (const QuoteArg& a : args) {
        if (a.name() == t.holes_[h]) {
          bound[h] = &a;
          break;
        }
      }
    }
  }

  // Interns a template text at its first use and keeps the symbol, so a text written ten times in
  // one expansion is looked up once.
  Symbol symbol(uint32_t v) {
    if ((v & Template::kTextBit) == 0) return Symbol{v};
    uint32_t i = v & ~Template::kTextBit;
    if (symbols[i].id == kUnresolved) symbols[i] = intern(t.texts_[i]);
    return symbols[i];
  }

  void emit(const Op* op, const Op* end, size_t item) {
    for (; op < end; ++op) {
      switch (op->kind) {
        case Op::Ident:
          out.push(Token::ident(symbol(op->value), span, op->flags != 0));
          break;
        case Op::Punct:
          out.push(Token::punct(static_cast<char>(op->value),
                                op->flags ? Spacing::Joint : Spacing::Alone, span));
          break;
        case Op::Literal:
          out.push(Token::literal(static_cast<LitKind>(op->sub), symbol(op->value), span));
          break;
        case Op::Group: {
          size_t g = out.open_group(static_cast<Delimiter>(op->sub), span);
          emit(op + 1, op + 1 + op->value, item);
          out.close_group(g);
          // Skips the body just written; the loop's own increment then passes the header. With
          // value 3 at index 4 the next op is index 8.
          op += op->value;
          break;
        }
        case Op::Hole:
          emit_hole(op->value, item);
          break;
        case Op::Repeat:
          emit_repeat(*op, op + 1, op + 1 + op->value);
          op += op->value;
          break;
      }
    }
  }

  // Failures only set the flag and the walk goes on, because expand_into throws away everything
  // written once the walk is over.
  void emit_hole(uint32_t hole, size_t item) {
    const QuoteArg* a = bound[hole];
    if (a == nullptr) {
      failed = true;
    } else if (!a->is_list()) {
      out.append(a->single());
    } else if (item == kNoItem || item >= a->size()) {
      failed = true;  // a list outside a repetition
    } else {
      out.append(a->item(item));
    }
  }

  // Settles the item count before writing anything. The body is flat, so this one scan also sees
  // holes inside nested groups. Lists of 3 and 3 give three rounds, while 3 and 2 fail.
  void emit_repeat(const Op& rep, const Op* body, const Op* end) {
    size_t n = kNoItem;
    bool any_hole = false;
    bool all_present = true;
    for (const Op* op = body; op < end; ++op) {
      if (op->kind != Op::Hole) continue;
      any_hole = true;
      const QuoteArg* a = bound[op->value];
      if (a == nullptr) {
        failed = true;
        return;
      }
      if (!a->is_list()) {
        all_present = all_present && !a->single().empty();
      } else if (n == kNoItem) {
        n = a->size();
      } else if (n != a->size()) {
        failed = true;  // lists of different lengths
        return;
      }
    }
    bool optional = rep.sub == '?';
    if (n == kNoItem) {
      // Without lists only `?` has a meaning: write the body when all its values are there.
      if (!optional || !any_hole) {
        failed = true;
        return;
      }
      n = all_present ? 1 : 0;
      for (size_t i = 0; i < n; ++i) emit(body, end, kNoItem);
      return;
    }
    if (optional && n > 1) {
      failed = true;
      return;
    }
    for (size_t i = 0; i < n; ++i) {
      if (i > 0 && rep.separator != 0) out.push(Token::punct(rep.separator, Spacing::Alone, span));
      emit(body, end, i);
    }
  }

  const Template& t;
  TokenStream& out;
  Span span;
  SmallBuffer<const QuoteArg*> bound;
  SmallBuffer<Symbol> symbols;
  bool failed = false;
};

// Arguments must not refer to tokens held by out, because growing its vector can move them.
// Whatever out held before the call is kept, even on failure.
void Template::expand_into(TokenStream& out, Span span, std::span<const QuoteArg> args) const {
  size_t start = out.records();
  bool failed = !error_.empty();
  if (!failed) {
    // One allocation in the common case: the written tokens plus everything bound (a repeated
    // piece may need more, and the vector grows then).
    size_t bound_records = 0;
    for (const QuoteArg& a : args) {
      if (!a.is_list()) {
        bound_records += a.single().records();
      } else {
        for (size_t i = 0; i < a.size(); ++i) bound_records += a.item(i).records();
      }
    }
    std::vector<Token>& records = out.records_vector();
    size_t needed = start + ops_.size() + bound_records;
    // Growing at least twofold keeps many small expansions into one stream from reallocating each
    // time. With capacity 100 and 110 needed, 200 is reserved.
    if (records.capacity() < needed) records.reserve(std::max(needed, 2 * records.capacity()));
    TemplateExpansion x(*this, out, span, args);
    x.emit(ops_.data(), ops_.data() + ops_.size(), kNoItem);
    failed = x.failed;
  }
  if (failed) {
    out.records_vector().resize(start);
    out.append(compile_error_tokens(Error(span, std::string(msg::internal_failure))));
  }
}

// Symbols hold names without r#, so the prefix is cut off and recorded as a flag: r#type interns
// type.
Token make_ident(std::string_view name, Span span) {
  if (name.starts_with("r#")) return Token::ident(intern(name.substr(2)), span, true);
  return Token::ident(intern(name), span);
}

Token make_int_literal(uint64_t value, Span span) {
  return Token::literal(LitKind::Integer, intern(std::to_string(value)), span);
}

// Each round takes either a leading :: or one segment. For core::panic it writes core and leaves
// ::panic, then writes the colons, then panic, where no further :: is found and the loop ends.
TokenStream& append_path(TokenStream& out, std::string_view path, Span span) {
  while (!path.empty()) {
    if (path.starts_with("::")) {
      out.op("::", span);
      path.remove_prefix(2);
      continue;
    }
    size_t sep = path.find("::");
    out.push(make_ident(path.substr(0, sep), span));
    if (sep == std::string_view::npos) break;
    path.remove_prefix(sep);
  }
  return out;
}

}  // namespace quillow
