/*
 * Parses `fields(...)` into Field values and writes them back as tokens. parse_fields runs
 * parse_field between the commas of the group; name tokens and commas are kept as written, so the
 * writers can emit the same ones. A sigil is not kept as a token but folded into `kind`, and is
 * made anew at the call site.
 */
#include "src/attr/fields.h"

#include "src/attr/attr_symbols.h"
#include "src/attr/kw.h"

namespace quillow {
namespace {

// `%` or `?` at the stream's position, consumed; `kind` unchanged when neither is there.
void parse_sigil(ParseStream& s, FieldKind& kind) {
  if (s.peek_punct('%')) {
    s.advance();
    kind = FieldKind::Display;
  } else if (s.peek_punct('?')) {
    s.advance();
    kind = FieldKind::Debug;
  }
}

}  // namespace

void to_tokens(FieldKind kind, TokenStream& out) {
  if (kind == FieldKind::Debug) out.punct('?', Spacing::Alone, Span::call_site());
  if (kind == FieldKind::Display) out.punct('%', Spacing::Alone, Span::call_site());
}

void Field::to_tokens(TokenStream& out) const {
  Span cs = Span::call_site();
  auto emit_name = [&] {
    for (const Token& t : name) out.push(t);
  };
  if (value) {
    emit_name();
    out.punct('=', Spacing::Alone, cs);
    // Qualified because inside this class the member to_tokens hides the namespace's function of
    // that name.
    quillow::to_tokens(kind, out);
    value->to_tokens(out);
  } else if (kind == FieldKind::Value) {
    // A bare `c` gets an explicit empty value, while `?b` takes the last branch and stays `?b`.
    emit_name();
    out.punct('=', Spacing::Alone, cs);
    out.op("::", cs).ident(sym::quillow, cs).op("::", cs).ident(sym::field, cs).op("::", cs);
    out.ident(sym::Empty, cs);
  } else {
    quillow::to_tokens(kind, out);
    emit_name();
  }
}

void Fields::to_tokens(TokenStream& out) const {
  for (const auto& [field, comma] : items) {
    field.to_tokens(out);
    if (comma) out.push(*comma);
  }
}

Result<Field> parse_field(ParseStream& s) {
  Field field;
  parse_sigil(s, field.kind);
  Result<Token> first = s.parse_any_ident();
  if (!first) return std::move(first).error();
  field.name.push_back(*first);
  while (s.peek_punct('.')) {
    field.name.push_back(*s.advance());
    Result<Token> next = s.parse_any_ident();
    if (!next) return std::move(next).error();
    field.name.push_back(*next);
  }
  if (s.peek_punct('=')) {
    s.advance();
    // A sigil here replaces one before the name: `?a = %b` ends as Display, while `?a = b` stays
    // Debug and is written as `a = ?b`.
    parse_sigil(s, field.kind);
    Result<ArgExpr> value = parse_arg_expr(s);
    if (!value) return std::move(value).error();
    field.value = std::move(value).value();
  }
  return field;
}

Result<Fields> parse_fields(ParseStream& s) {
  QUILLOW_TRY(kw::fields::parse(s));
  Result<ParseStream> list = s.parse_group(Delimiter::Parenthesis);
  if (!list) return std::move(list).error();
  Fields fields;
  while (!list->is_empty()) {
    Result<Field> field = parse_field(*list);
    if (!field) return std::move(field).error();
    // Stored without a comma first; the last field may have none, and then keeps nullopt.
    fields.items.emplace_back(std::move(field).value(), std::nullopt);
    if (list->is_empty()) break;
    if (!list->peek_punct(',')) return expected_punct(list->cursor(), ",");
    fields.items.back().second = *list->advance();
  }
  return fields;
}

}  // namespace quillow
