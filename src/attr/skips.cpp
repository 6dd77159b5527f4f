/*
 * Reads a `skip(...)` list into a `Skips`, refusing repeated names, and answers whether an
 * identifier is listed.
 */
#include "src/attr/skips.h"

#include "src/attr/attr_messages.h"
#include "src/attr/kw.h"

namespace quillow {

bool Skips::contains(const Token& ident) const {
  for (const Token& n : names)
    if (n.same_ident(ident)) return true;
  return false;
}

Result<Skips> parse_skips(ParseStream& s) {
  QUILLOW_TRY(kw::skip::parse(s));
  Result<ParseStream> list = s.parse_group(Delimiter::Parenthesis);
  if (!list) return std::move(list).error();
  std::vector<Token> written;
  while (!list->is_empty()) {
    Result<Token> name = list->parse_any_ident();
    if (!name) return std::move(name).error();
    written.push_back(*name);
    // A last name needs no comma, and after a trailing comma the loop condition ends the list, so
    // `skip(a)` and `skip(a,)` both parse.
    if (list->is_empty()) break;
    QUILLOW_TRY(list->parse_punct(','));
  }
  // Duplicates are looked for only once the whole list has been read.
  Skips skips;
  for (const Token& name : written) {
    // For `skip(a, b, a)` the error sits at the second `a`.
    if (skips.contains(name)) return Error(name.span, std::string(msg::skip_twice));
    skips.names.push_back(name);
  }
  return skips;
}

}  // namespace quillow
