#include "bridge/opaque_body.h"

namespace quillow::bridge {
namespace {

bool is_word_byte(char c) {
  return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Whether `word` occurs in `text` with no identifier character of ASCII on either side. A name
// with other characters around it (`épin`) counts as the word, which is on the safe side.
bool has_word(std::string_view text, std::string_view word) {
  for (size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
    size_t end = at + word.size();
    if ((at == 0 || !is_word_byte(text[at - 1])) &&
        (end == text.size() || !is_word_byte(text[end])))
      return true;
  }
  return false;
}

}  // namespace

bool body_may_matter(std::string_view printed, bool in_async_fn) {
  if (!printed.starts_with('{')) return true;
  size_t first = printed.find_first_not_of(" \t\n\v\f\r", 1);
  // An empty body is expanded differently (see gen_function), and costs nothing to send.
  if (first != std::string_view::npos &&
      (printed[first] == '#' || printed[first] == '/' || printed[first] == '}'))
    return true;
  return !in_async_fn && (has_word(printed, "async") || has_word(printed, "pin"));
}

}  // namespace quillow::bridge
