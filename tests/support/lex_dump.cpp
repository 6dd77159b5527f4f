/*
 * Renders a token slice as one line of text, with or without the source text behind each span.
 * Both public dump functions run the same recursive walk and differ only in whether they hand it a
 * source map. One output string and one glue flag pass through the recursion, so a spacing
 * decision carries across group boundaries.
 */
#include "tests/support/lex_dump.h"

namespace quillow::testing {
namespace {

void dump_into(const SourceMap* map, TokenSlice s, std::string& out, bool& glue) {
  for (const Token& t : s) {
    if (!out.empty() && !glue) out += ' ';
    glue = false;
    switch (t.kind) {
      case TokenKind::Ident:
        out += ident_text(t);
        break;
      case TokenKind::Punct:
        out += t.punct();
        glue = t.spacing() == Spacing::Joint;
        break;
      case TokenKind::Literal:
        out += "⟨";
        out += lit_kind_name(t.lit_kind());
        out += ' ';
        out += t.symbol().text();
        out += "⟩";
        break;
      case TokenKind::Group: {
        static constexpr const char* kOpen[] = {"(", "{", "[", "⟦"};
        static constexpr const char* kClose[] = {")", "}", "]", "⟧"};
        // The delimiter's numeric value indexes both tables, so their order must follow the
        // enumerators of Delimiter.
        auto d = static_cast<size_t>(t.delimiter());
        out += kOpen[d];
        // Makes the first inner token touch the opening delimiter. An empty group leaves the flag
        // set, hence the reset after the closing one.
        glue = true;
        dump_into(map, TokenSlice::content(&t), out, glue);
        out += kClose[d];
        glue = false;
        if (map) {
          out += "@\"";
          out += map->text(t.span);
          out += "\"/\"";
          out += map->text(t.open);
          out += "\"/\"";
          out += map->text(t.close);
          out += '"';
        }
        // Skips the shared span suffix below, since a group has already written its three span
        // texts.
        continue;
      }
    }
    if (map) {
      out += "@\"";
      out += map->text(t.span);
      out += '"';
      // With spans shown, the quoted text ends the token, so even joint punctuation is followed by
      // a space.
      glue = false;
    }
  }
}

}  // namespace

std::string dump(TokenSlice tokens) {
  std::string out;
  bool glue = false;
  dump_into(nullptr, tokens, out, glue);
  return out;
}

std::string dump_spans(const SourceMap& map, TokenSlice tokens) {
  std::string out;
  bool glue = false;
  dump_into(&map, tokens, out, glue);
  return out;
}

std::string_view lit_kind_name(LitKind k) {
  switch (k) {
    case LitKind::Byte:
      return "Byte";
    case LitKind::Char:
      return "Char";
    case LitKind::Integer:
      return "Integer";
    case LitKind::Float:
      return "Float";
    case LitKind::Str:
      return "Str";
    case LitKind::StrRaw:
      return "StrRaw";
    case LitKind::ByteStr:
      return "ByteStr";
    case LitKind::ByteStrRaw:
      return "ByteStrRaw";
    case LitKind::CStr:
      return "CStr";
    case LitKind::CStrRaw:
      return "CStrRaw";
  }
  return "?";
}

}  // namespace quillow::testing
