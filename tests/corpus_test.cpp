// The corpus: real Rust source of every edition. Every file parses and prints back token for
// token, spans included, and every function item with a body parses strictly on its own, as the
// attribute would receive it. Free functions, methods, trait default methods and functions
// nested in bodies all count. The sources are the Rust standard library (Debian's rust-src) and
// the crates of a few of Debian's librust-*-dev packages, of the 2015, 2018 and 2021 editions.
#include <gtest/gtest.h>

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
using testing::rust_files;

struct Tally {
  size_t files = 0, files_back = 0, functions = 0, strict = 0;
  std::map<std::string, size_t> failures;  // what failed, with counts
  std::vector<std::string> examples;

  void fail(const std::string& what, const std::string& where) {
    ++failures[what];
    if (examples.size() < 20) examples.push_back(where + ": " + what);
  }
};

void check_file(const fs::path& path, Tally& tally) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  SymbolScope scope;
  SourceMap map;
  Result<TokenStream> tokens = lex(map, path.string(), text.str());
  ++tally.files;
  if (!tokens)
    return tally.fail("file does not lex: " + tokens.error().text(),
                      map.describe(tokens.error().span()));
  Result<Syntax> file = parse_file(*tokens);
  if (!file)
    return tally.fail("file does not parse: " + file.error().text(),
                      map.describe(file.error().span()));
  if (same_tokens_and_spans(file->tokens(), *tokens))
    ++tally.files_back;
  else
    tally.fail("file prints back differently", path.string());
  for (NodeRef fn : functions_with_bodies(file->root())) {
    ++tally.functions;
    TokenStream fn_tokens = fn.tokens();
    Result<Syntax> strict = parse_fn_item(fn_tokens);
    if (!strict)
      tally.fail("strict parse fails: " + strict.error().text(), map.describe(fn.span()));
    else if (!same_tokens_and_spans(strict->tokens(), fn_tokens))
      tally.fail("function prints back differently", map.describe(fn.span()));
    else if (!structurally_equal(strict->root(), fn))
      tally.fail("tree differs from the file's", map.describe(fn.span()));
    else
      ++tally.strict;
  }
}

double percent(size_t part, size_t whole) {
  return whole ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0;
}

void report(const std::string& name, const Tally& t) {
  std::printf(
      "corpus %s: %zu files, %zu print back (%.3f%%); %zu functions with bodies, %zu "
      "strict (%.3f%%)\n",
      name.c_str(), t.files, t.files_back, percent(t.files_back, t.files), t.functions, t.strict,
      percent(t.strict, t.functions));
  for (const auto& [what, count] : t.failures) std::printf("  %zu x %s\n", count, what.c_str());
  for (const std::string& e : t.examples) std::printf("  at %s\n", e.c_str());
}

TEST(Corpus, EveryStandardLibraryFileAndFunctionReadsBack) {
  fs::path dir = testing::library_dir();
  if (dir.empty()) GTEST_SKIP() << "rust-src is not installed (apt-get install rust-src)";
  Tally tally;
  for (const fs::path& path : rust_files(dir)) check_file(path, tally);
  report(dir.string(), tally);
  EXPECT_GT(tally.functions, 10000u);
  EXPECT_TRUE(tally.failures.empty());
}

// The packaged crates, by edition. scripts/test.sh installs their packages.
constexpr const char* kPackagedCrates[] = {
    // 2015
    "serde", "serde_derive", "either", "lazy_static", "libc",
    // 2018
    "regex", "regex-syntax", "memchr", "bitflags", "itoa", "anyhow", "byteorder", "syn", "quote",
    "proc-macro2", "cc",
    // 2021
    "hashbrown", "indexmap", "once_cell", "rayon", "rayon-core", "bumpalo"};

TEST(Corpus, EveryPackagedCrateFileAndFunctionReadsBack) {
  Tally tally;
  std::vector<std::string> missing;
  for (const char* name : kPackagedCrates) {
    fs::path dir = testing::packaged_crate_dir(name);
    if (dir.empty()) missing.push_back(name);
    for (const fs::path& path : rust_files(dir)) check_file(path, tally);
  }
  if (tally.files == 0) GTEST_SKIP() << "no packaged crate sources (scripts/test.sh installs them)";
  report("of packaged crates", tally);
  for (const std::string& name : missing) std::printf("  missing: %s\n", name.c_str());
  EXPECT_GT(tally.functions, 5000u);
  EXPECT_TRUE(tally.failures.empty());
}

}  // namespace
}  // namespace quillow
