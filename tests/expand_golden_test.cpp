// Golden expansions: every tests/expand/NAME.rs expands, function by function, to the tokens of
// tests/expand/NAME.expanded.rs. QUILLOW_UPDATE=1 rewrites the expected files (review the diff
// like code); a file that still matches is left as written. Only files named fail_* may expand to a
// compile error.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "syntax/lexer.h"
#include "tools/quillow-expand/expand_file.h"

namespace quillow {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool has_compile_error(TokenSlice s) {
  for (const Token* t = s.data(); t != s.data_end(); ++t)
    if (t->is_ident(sym::compile_error)) return true;
  return false;
}

std::vector<fs::path> cases() {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(fs::path(QUILLOW_SOURCE_DIR) / "tests/expand")) {
    std::string name = e.path().filename().string();
    if (name.ends_with(".rs") && !name.ends_with(".expanded.rs")) out.push_back(e.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(ExpandGolden, EveryFileExpandsToItsExpectedTokens) {
  bool update = std::getenv("QUILLOW_UPDATE") != nullptr;
  std::vector<fs::path> files = cases();
  ASSERT_FALSE(files.empty());
  for (const fs::path& input : files) {
    SCOPED_TRACE(input.filename().string());
    SymbolScope scope;
    SourceMap map;
    Result<TokenStream> tokens = lex(map, input.string(), read(input));
    ASSERT_TRUE(tokens.ok()) << tokens.error().text();
    Result<TokenStream> expanded = expand_file(*tokens, ExpandOptions{});
    ASSERT_TRUE(expanded.ok()) << expanded.error().text();
    bool must_fail = input.filename().string().starts_with("fail_");
    EXPECT_EQ(has_compile_error(*expanded), must_fail);

    fs::path golden = input;
    golden.replace_extension(".expanded.rs");
    std::string text = pretty_print(*expanded);
    Result<TokenStream> want = fs::exists(golden) ? lex(map, golden.string(), read(golden))
                                                  : Result<TokenStream>(Error(Span(), "missing"));
    bool same = want.ok() && same_tokens(*expanded, *want);
    // A file that still holds the expected tokens is left as it is written.
    if (update && !same) std::ofstream(golden, std::ios::binary) << text;
    if (update) continue;
    ASSERT_TRUE(want.ok()) << golden << ": " << want.error().text()
                           << " (QUILLOW_UPDATE=1 writes it)";
    EXPECT_TRUE(same) << "got:\n" << text;
  }
}

}  // namespace
}  // namespace quillow
