#include "tools/quillow-expand/expand_file.h"

#include <vector>

#include "src/attr/instrument_args.h"
#include "src/lib/instrument.h"
#include "syntax/tree/parse.h"

namespace quillow {
namespace {

// The argument tokens of an `#[instrument...]` attribute whose bracket group is `brackets`, or
// null when the attribute is another one. `bare` tells a bare `#[instrument]`.
const Token* instrument_args(const Token* brackets, bool& bare) {
  TokenSlice meta = TokenSlice::content(brackets);
  const Token* t = meta.data();
  const Token* end = meta.data_end();
  // An optional leading `::`, then an optional `quillow ::`.
  if (t + 1 < end && t->is_punct(':') && t[1].is_punct(':')) t += 2;
  if (t + 2 < end && t->is_ident(sym::quillow) && t[1].is_punct(':') && t[2].is_punct(':')) t += 3;
  if (t >= end || !t->is_ident(sym::instrument)) return nullptr;
  ++t;
  bare = t == end;
  if (bare) return t;
  if (t + t->extent() == end && t->is_group(Delimiter::Parenthesis)) return t;
  return nullptr;
}

// The end of the function item that starts at `at` (after the `#[instrument]` attribute): its
// remaining attributes, visibility and signature as the parser reads them, then its body or
// `;`. Null when no function starts there.
const Token* fn_end(const Token* at, const Token* end, Span scope) {
  const Token* pos = at;
  auto read = [&](Piece piece) {
    Result<PieceParse> r = parse_piece(piece, TokenSlice(pos, end), scope);
    if (r) pos = r->rest;
    return r.ok();
  };
  while (pos + 1 < end && pos->is_punct('#') && pos[1].is_group(Delimiter::Bracket))
    if (!read(Piece::OuterAttr)) return nullptr;
  if (!read(Piece::Visibility) || !read(Piece::Signature)) return nullptr;
  while (pos + 2 < end && pos->is_punct('#') && pos[1].is_punct('!') &&
         pos[2].is_group(Delimiter::Bracket))
    pos += 2 + pos[2].extent();
  if (pos < end && (pos->is_group(Delimiter::Brace) || pos->is_punct(';')))
    return pos + pos->extent();
  return nullptr;
}

// The end of the item that starts at `at`: a function as `fn_end` finds it (its body need not
// parse), else any item the parser reads (which the attribute then refuses). Null when there is
// none.
const Token* annotated_item_end(const Token* at, const Token* end, Span scope) {
  if (const Token* fn = fn_end(at, end, scope)) return fn;
  Result<PieceParse> item = parse_piece(Piece::Item, TokenSlice(at, end), scope);
  return item ? item->rest : nullptr;
}

class FileExpander {
 public:
  explicit FileExpander(const ExpandOptions& options) : options_(options) {}

  // Groups nested deeper than this are copied as they are: no function worth expanding stands
  // that deep, and the walk recurses once per level.
  static constexpr int kMaxNesting = 256;

  // Appends the expansion of the trees [begin, end) to `out`.
  Status expand(const Token* begin, const Token* end, TokenStream& out, int depth = 0,
                int nesting = 0) {
    // Expansions are expanded again, for annotated functions inside annotated bodies.
    if (depth > 64) return Error(begin ? begin->span : Span::call_site(), "expansion too deep");
    for (const Token* t = begin; t < end;) {
      if (t->is_punct('#') && t + 1 < end && t[1].is_group(Delimiter::Bracket)) {
        bool bare = false;
        if (const Token* args = instrument_args(t + 1, bare)) {
          const Token* after_attr = t + 1 + t[1].extent();
          if (const Token* item = annotated_item_end(after_attr, end, t->span)) {
            Result<TokenStream> expanded =
                expand_one(bare ? TokenSlice() : TokenSlice::content(args),
                           TokenSlice(after_attr, item), t->span);
            if (!expanded) return std::move(expanded).error();
            QUILLOW_TRY(expand(expanded->slice().data(), expanded->slice().data_end(), out,
                               depth + 1, nesting));
            t = item;
            continue;
          }
        }
      }
      if (t->is_group() && nesting >= kMaxNesting) {
        out.append(TokenSlice::tree(t));
      } else if (t->is_group()) {
        size_t g = out.open_group(t->delimiter(), t->span, t->open, t->close);
        TokenSlice content = TokenSlice::content(t);
        QUILLOW_TRY(expand(content.data(), content.data_end(), out, depth, nesting + 1));
        out.close_group(g);
      } else {
        out.push(*t);
      }
      t += t->extent();
    }
    return ok_status();
  }

 private:
  Result<TokenStream> expand_one(TokenSlice args, TokenSlice item, Span attribute) {
    if (!options_.strict) return instrument(args, item);
    Result<InstrumentArgs> parsed = parse_instrument_args(args);
    if (!parsed) return at_attribute(parsed.error(), attribute);
    Result<TokenStream> precise = instrument_precise(std::move(parsed).value(), item);
    if (!precise) return at_attribute(precise.error(), attribute);
    return precise;
  }

  static Error at_attribute(const Error& e, Span attribute) {
    Span s = e.span() == Span::call_site() ? attribute : e.span();
    return Error(s, e.text());
  }

  ExpandOptions options_;
};

}  // namespace

Result<TokenStream> expand_file(TokenSlice file, const ExpandOptions& options) {
  TokenStream out;
  FileExpander x(options);
  QUILLOW_TRY(x.expand(file.data(), file.data_end(), out));
  return out;
}

}  // namespace quillow

namespace quillow {
namespace {

class Pretty {
 public:
  std::string text;

  void trees(TokenSlice s) {
    for (const Token& t : s) tree(t);
  }

 private:
  void newline() {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (!text.empty() && text.back() != '\n') text += '\n';
    text.append(2 * indent_, ' ');
    fresh_ = true;
  }

  void word(std::string_view w) {
    if (!fresh_ && !glue_) text += ' ';
    text += w;
    fresh_ = glue_ = false;
  }

  void tree(const Token& t) {
    switch (t.kind) {
      case TokenKind::Ident:
        word(ident_text(t));
        break;
      case TokenKind::Literal:
        word(t.symbol().text());
        break;
      case TokenKind::Punct: {
        char c[2] = {t.punct(), 0};
        word(c);
        glue_ = t.spacing() == Spacing::Joint;
        if (t.is_punct(';')) newline();
        break;
      }
      case TokenKind::Group:
        group(t);
        break;
    }
  }

  void group(const Token& g) {
    TokenSlice content = TokenSlice::content(&g);
    // Deeper than any code worth laying out: the flat printer, which needs no recursion.
    if (depth_ >= kMaxLayoutDepth) {
      word(to_string(TokenSlice::tree(&g)));
      return;
    }
    ++depth_;
    layout(g, content);
    --depth_;
  }

  void layout(const Token& g, TokenSlice content) {
    switch (g.delimiter()) {
      case Delimiter::Brace:
        word("{");
        glue_ = content.empty();
        if (!content.empty()) {
          ++indent_;
          newline();
          trees(content);
          --indent_;
          newline();
        }
        word("}");
        break;
      case Delimiter::None:
        trees(content);
        break;
      default: {
        bool paren = g.delimiter() == Delimiter::Parenthesis;
        word(paren ? "(" : "[");
        glue_ = true;
        trees(content);
        glue_ = true;
        word(paren ? ")" : "]");
        break;
      }
    }
  }

  static constexpr int kMaxLayoutDepth = 256;

  int depth_ = 0;
  int indent_ = 0;
  bool fresh_ = true;
  bool glue_ = false;
};

}  // namespace

std::string pretty_print(TokenSlice tokens) {
  Pretty p;
  p.trees(tokens);
  while (!p.text.empty() && (p.text.back() == ' ' || p.text.back() == '\n')) p.text.pop_back();
  return p.text + "\n";
}

}  // namespace quillow
