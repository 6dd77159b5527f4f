#include "syntax/lexer.h"

namespace quillow {

// Placeholder until the lexer lands: reports that nothing can be lexed.
Result<TokenStream> lex(SourceMap& map, std::string name, std::string text) {
  uint32_t file = map.add_file(std::move(name), std::move(text));
  return Error(map.add(file, 0, 0), "the lexer is not built yet");
}

}  // namespace quillow
