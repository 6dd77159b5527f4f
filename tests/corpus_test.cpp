// The corpus: every function item with a body in the Rust standard library sources (Debian's
// rust-src package) parses strictly on its own and prints back token for token, spans included.
// Free functions, methods, trait default methods and functions nested in bodies all count.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "syntax/lexer.h"
#include "syntax/tree/parse.h"
#include "tests/support/parse_fixture.h"
#include "tests/support/rust_src.h"

namespace quillow {
namespace {

namespace fs = std::filesystem;

using testing::functions_with_bodies;
using testing::library_dir;
using testing::rust_files;

TEST(Corpus, EveryStandardLibraryFunctionParsesStrictlyAndPrintsBack) {
  fs::path dir = library_dir();
  if (dir.empty()) GTEST_SKIP() << "rust-src is not installed (apt-get install rust-src)";
  size_t files = 0, functions = 0, passed = 0;
  std::map<std::string, size_t> failures;  // what failed, with counts
  std::vector<std::string> examples;
  for (const fs::path& path : rust_files(dir)) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    SymbolScope scope;
    SourceMap map;
    Result<TokenStream> tokens = lex(map, path.string(), text.str());
    ++files;
    if (!tokens) {
      ++failures["file does not lex: " + tokens.error().text()];
      examples.push_back(map.describe(tokens.error().span()));
      continue;
    }
    Result<Syntax> file = parse_file(*tokens);
    if (!file) {
      ++failures["file does not parse: " + file.error().text()];
      examples.push_back(map.describe(file.error().span()) + ": " + file.error().text());
      continue;
    }
    for (NodeRef fn : functions_with_bodies(file->root())) {
      ++functions;
      TokenStream fn_tokens = fn.tokens();
      Result<Syntax> strict = parse_fn_item(fn_tokens);
      std::string problem;
      if (!strict)
        problem = "strict parse fails: " + strict.error().text();
      else if (!same_tokens_and_spans(strict->tokens(), fn_tokens))
        problem = "prints back differently";
      else if (!structurally_equal(strict->root(), fn))
        problem = "tree differs from the file's";
      if (problem.empty()) {
        ++passed;
      } else {
        ++failures[problem];
        if (examples.size() < 20) examples.push_back(map.describe(fn.span()) + ": " + problem);
      }
    }
  }
  double rate =
      functions ? 100.0 * static_cast<double>(passed) / static_cast<double>(functions) : 0;
  std::printf("corpus %s: %zu files, %zu functions with bodies, %zu pass (%.3f%%)\n",
              dir.string().c_str(), files, functions, passed, rate);
  for (const auto& [what, count] : failures) std::printf("  %zu x %s\n", count, what.c_str());
  for (const std::string& e : examples) std::printf("  at %s\n", e.c_str());
  EXPECT_GT(functions, 10000u);
  EXPECT_TRUE(failures.empty());
}

}  // namespace
}  // namespace quillow
