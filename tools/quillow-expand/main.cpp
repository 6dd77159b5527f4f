// quillow-expand FILE: prints the tokens of FILE back as text (a lexer round trip).
// quillow-expand --roundtrip FILE: parses FILE as a sequence of items and prints it back from
// the syntax tree; a parse failure prints FILE:line:column: message and exits 1.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "syntax/lexer.h"
#include "syntax/tree/parse.h"

int main(int argc, char** argv) {
  bool roundtrip = argc == 3 && std::strcmp(argv[1], "--roundtrip") == 0;
  if (argc != 2 && !roundtrip) {
    std::fprintf(stderr, "usage: quillow-expand [--roundtrip] FILE\n");
    return 2;
  }
  const char* path = argv[argc - 1];
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "quillow-expand: cannot read %s\n", path);
    return 2;
  }
  std::stringstream buf;
  buf << in.rdbuf();
  quillow::SymbolScope scope;
  quillow::SourceMap map;
  auto tokens = quillow::lex(map, path, buf.str());
  if (!tokens) {
    std::cerr << map.describe(tokens.error().span()) << ": " << tokens.error().text() << "\n";
    return 1;
  }
  if (!roundtrip) {
    std::cout << quillow::to_string(*tokens) << "\n";
    return 0;
  }
  // Errors at the end of the file point at the call site, which has no position: use the span
  // of the last token instead so that the message still names a line.
  quillow::Span end = tokens->empty() ? quillow::Span::call_site()
                                      : tokens->records_vector().back().span;
  auto file = quillow::parse_file(*tokens, end);
  if (!file) {
    std::cerr << map.describe(file.error().span()) << ": " << file.error().text() << "\n";
    return 1;
  }
  quillow::TokenStream printed = file->tokens();
  if (!quillow::same_tokens_and_spans(printed, *tokens)) {
    std::cerr << path << ": the syntax tree did not print back the tokens it was read from\n";
    return 1;
  }
  std::cout << quillow::to_string(printed) << "\n";
  return 0;
}
