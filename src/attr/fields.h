#pragma once
// `fields(a = 1, request.id = %id, ?b, c)`: custom fields of the span.

#include <optional>
#include <utility>
#include <vector>

#include "src/attr/syntax_glue.h"
#include "syntax/error.h"
#include "syntax/parse_stream.h"

namespace quillow {

enum class FieldKind { Debug, Display, Value };

struct Field {
  std::vector<Token> name;       // identifiers with a `.` between neighbours, as written
  std::optional<ArgExpr> value;  // after `=`; absent when none was written
  FieldKind kind = FieldKind::Value;

  void to_tokens(TokenStream& out) const;
};

struct Fields {
  // Each declaration with the comma that followed it, if one did.
  std::vector<std::pair<Field, std::optional<Token>>> items;

  void to_tokens(TokenStream& out) const;
};

// Appends `?`, `%` or nothing at the call site.
void to_tokens(FieldKind kind, TokenStream& out);

// Parses one field declaration.
Result<Field> parse_field(ParseStream& s);
// Parses `fields(...)` from a stream positioned at the keyword `fields`.
Result<Fields> parse_fields(ParseStream& s);

}  // namespace quillow
