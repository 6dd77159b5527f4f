#include "syntax/diagnostics.h"

#include "syntax/literal.h"

namespace quillow {

Error error_at_cursor(Cursor at, std::string_view text) {
  if (at.next == nullptr) {
    std::string t(msg::unexpected_end_of_input_prefix);
    t += text;
    return Error(at.scope, std::move(t));
  }
  return Error(at.next->open, std::string(text));
}

Error lookahead_error(Cursor at, std::span<const std::string_view> alternatives) {
  if (alternatives.empty()) {
    if (at.next == nullptr) return Error(at.scope, std::string(msg::unexpected_end_of_input));
    return Error(at.next->span, std::string(msg::unexpected_token));
  }
  std::string t;
  if (alternatives.size() <= 2) {
    t = "expected ";
    t += alternatives[0];
    if (alternatives.size() == 2) {
      t += " or ";
      t += alternatives[1];
    }
  } else {
    t = "expected one of: ";
    for (size_t i = 0; i < alternatives.size(); ++i) {
      if (i) t += ", ";
      t += alternatives[i];
    }
  }
  return error_at_cursor(at, t);
}

Error expected_punct(Cursor at, std::string_view punct) {
  std::string t = "expected `";
  t += punct;
  t += '`';
  return Error(at.next ? at.next->open : at.scope, std::move(t));
}

Error expected_keyword(Cursor at, std::string_view keyword) {
  std::string t = "expected `";
  t += keyword;
  t += '`';
  return error_at_cursor(at, t);
}

Error expected_identifier(Cursor at) {
  if (at.next && at.next->is_ident() && !at.next->is_raw() && is_reserved(at.next->symbol())) {
    std::string t(msg::expected_identifier_found_keyword);
    t += at.next->symbol().text();
    t += '`';
    return error_at_cursor(at, t);
  }
  return error_at_cursor(at, msg::expected_identifier);
}

Error expected_group(Cursor at, Delimiter d) {
  switch (d) {
    case Delimiter::Parenthesis: return error_at_cursor(at, msg::expected_parentheses);
    case Delimiter::Brace: return error_at_cursor(at, msg::expected_curly_braces);
    case Delimiter::Bracket: return error_at_cursor(at, msg::expected_square_brackets);
    case Delimiter::None: break;
  }
  return error_at_cursor(at, msg::unexpected_token);
}

TokenStream compile_error_tokens(const Error& e) {
  TokenStream out;
  for (const ErrorMessage& m : e.messages()) {
    // A path is resolved in the edition of its first token's span. At the call site that is
    // the macro's own edition, where `::core` always names the core crate; at a written token
    // it is the user's, and in a 2015 crate `::core` is a missing item of the crate root, which
    // would hide the message. The bare name reaches the built-in macro in every edition.
    if (m.start == Span::call_site())
      out.op("::", m.start).ident(sym::core, m.start).op("::", m.start);
    out.ident(sym::compile_error, m.start).punct('!', Spacing::Alone, m.start);
    TokenStream text;
    text.push(make_string_literal(m.text, m.end));
    out.group(Delimiter::Brace, text, m.end);
  }
  return out;
}

}  // namespace quillow
