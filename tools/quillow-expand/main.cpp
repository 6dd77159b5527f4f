// quillow-expand [--strict] [--no-fmt] FILE
//   prints FILE with every function that carries `#[instrument]`, `#[instrument(...)]` or
//   `#[quillow::instrument(...)]` replaced by its expansion, formatted by rustfmt when it is on
//   PATH. --strict reports a function the strict parser rejects (FILE:line:column: message,
//   exit 1) instead of expanding it through the lenient path.
// quillow-expand --roundtrip FILE
//   parses FILE as a sequence of items and prints it back from the syntax tree; a parse failure
//   prints FILE:line:column: message and exits 1.
// quillow-expand --tokens FILE
//   prints the tokens of FILE back as text (a lexer round trip).
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string_view>

#include "syntax/lexer.h"
#include "syntax/tree/parse.h"
#include "tools/quillow-expand/expand_file.h"
#include "tools/quillow-expand/rustfmt.h"

namespace {

enum class Mode { Expand, Roundtrip, Tokens };

int usage() {
  std::fprintf(stderr,
               "usage: quillow-expand [--strict] [--no-fmt] FILE\n"
               "       quillow-expand --roundtrip FILE\n"
               "       quillow-expand --tokens FILE\n");
  return 2;
}

int fail(const quillow::SourceMap& map, const quillow::Error& e) {
  std::cerr << map.describe(e.span()) << ": " << e.text() << "\n";
  return 1;
}

int roundtrip(const quillow::SourceMap& map, const quillow::TokenStream& tokens, const char* path) {
  // Errors at the end of the file point at the call site, which has no position: use the span
  // of the last token instead so that the message still names a line.
  quillow::Span end =
      tokens.empty() ? quillow::Span::call_site() : tokens.records_vector().back().span;
  auto file = quillow::parse_file(tokens, end);
  if (!file) return fail(map, file.error());
  quillow::TokenStream printed = file->tokens();
  if (!quillow::same_tokens_and_spans(printed, tokens)) {
    std::cerr << path << ": the syntax tree did not print back the tokens it was read from\n";
    return 1;
  }
  std::cout << quillow::to_string(printed) << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Mode mode = Mode::Expand;
  quillow::ExpandOptions options;
  bool format = true;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--roundtrip")
      mode = Mode::Roundtrip;
    else if (a == "--tokens")
      mode = Mode::Tokens;
    else if (a == "--strict")
      options.strict = true;
    else if (a == "--no-fmt")
      format = false;
    else if (!a.empty() && a[0] == '-')
      return usage();
    else if (path)
      return usage();
    else
      path = argv[i];
  }
  if (!path) return usage();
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
  if (!tokens) return fail(map, tokens.error());
  switch (mode) {
    case Mode::Tokens:
      std::cout << quillow::to_string(*tokens) << "\n";
      return 0;
    case Mode::Roundtrip:
      return roundtrip(map, *tokens, path);
    case Mode::Expand:
      break;
  }
  auto expanded = quillow::expand_file(*tokens, options);
  if (!expanded) return fail(map, expanded.error());
  std::string text = quillow::pretty_print(*expanded);
  if (format)
    if (auto formatted = quillow::format_with_rustfmt(text)) text = std::move(*formatted);
  std::cout << text;
  return 0;
}
