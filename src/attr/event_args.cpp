/*
 * Reads the optional list after `err` or `ret`: up to two arguments, a level and a formatting mode
 * in either order, collected in one EventArgs whose already set members make a repeat an error.
 */
#include "src/attr/event_args.h"

#include "src/attr/attr_messages.h"
#include "src/attr/attr_symbols.h"
#include "src/attr/kw.h"

namespace quillow {
namespace {

Status parse_event_arg(ParseStream& s, EventArgs& args) {
  // Tested before the mode, so that a level written after `Debug` or `Display` does not reach the
  // check below, which refuses anything once a mode is set.
  if (kw::level::peek(s)) {
    if (args.explicit_level) return Error(s.peek()->span, std::string(msg::single_level));
    Result<Level> level = parse_level(s);
    if (!level) return std::move(level).error();
    args.explicit_level = std::move(level).value();
    return ok_status();
  }
  if (args.mode != FormatMode::Default) return error_at_cursor(s.cursor(), msg::single_format);
  if (s.peek_ident()) {
    const Token* mode = s.advance();
    if (mode->is_ident(sym::Debug)) {
      args.mode = FormatMode::Debug;
    } else if (mode->is_ident(sym::Display)) {
      args.mode = FormatMode::Display;
    } else {
      return Error(mode->span, std::string(msg::unknown_format_mode));
    }
  }
  // An event argument may be empty.
  return ok_status();
}

}  // namespace

Result<EventArgs> parse_event_args(ParseStream& s) {
  EventArgs args;
  // Without parentheses nothing is consumed, and the caller goes on at the token after the
  // keyword.
  if (!s.peek_group(Delimiter::Parenthesis)) return args;
  Result<ParseStream> list = s.parse_group(Delimiter::Parenthesis);
  if (!list) return std::move(list).error();
  QUILLOW_TRY(parse_event_arg(*list, args));
  if (list->is_empty()) return args;
  if (!list->peek_punct(','))
    return Error(list->peek()->open, std::string(msg::expected_comma_or_paren));
  list->advance();
  // A third argument is left in the group, for the whole-input parse to report.
  QUILLOW_TRY(parse_event_arg(*list, args));
  return args;
}

}  // namespace quillow
