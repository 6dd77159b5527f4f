// quillow-expand FILE: prints the tokens of FILE back as text (a lexer round trip).
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "syntax/lexer.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: quillow-expand FILE\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "quillow-expand: cannot read %s\n", argv[1]);
    return 2;
  }
  std::stringstream buf;
  buf << in.rdbuf();
  quillow::SymbolScope scope;
  quillow::SourceMap map;
  auto tokens = quillow::lex(map, argv[1], buf.str());
  if (!tokens) {
    std::cerr << map.describe(tokens.error().span()) << ": " << tokens.error().text() << "\n";
    return 1;
  }
  std::cout << quillow::to_string(*tokens) << "\n";
  return 0;
}
