// Golden files: tests/parse/ok/NAME.rs parse as files and dump to NAME.tree; tests/parse/err/
// NAME.rs fail, and NAME.tree holds the message and where it points. Only files named fail_*
// may fail. QUILLOW_UPDATE=1 rewrites the .tree files; review their diff like code.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "syntax/lexer.h"
#include "syntax/tree/parse.h"
#include "tests/support/parse_fixture.h"

namespace quillow {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void collect_kinds(NodeRef n, std::set<NodeKind>& seen) {
  seen.insert(n.kind());
  for (NodeRef c : n.child_nodes()) collect_kinds(c, seen);
}

TEST(ParserGolden, FilesMatchTheirDumps) {
  const bool update = std::getenv("QUILLOW_UPDATE") != nullptr;
  fs::path root = fs::path(QUILLOW_SOURCE_DIR) / "tests" / "parse";
  std::set<NodeKind> seen;
  size_t files = 0;
  for (const char* dir : {"ok", "err"}) {
    std::vector<fs::path> inputs;
    for (const auto& e : fs::directory_iterator(root / dir))
      if (e.path().extension() == ".rs") inputs.push_back(e.path());
    std::sort(inputs.begin(), inputs.end());
    for (const fs::path& input : inputs) {
      ++files;
      SymbolScope scope;
      SourceMap map;
      Result<TokenStream> tokens = lex(map, input.filename().string(), read(input));
      ASSERT_TRUE(tokens.ok()) << input;
      Span end = tokens->empty() ? Span::call_site() : tokens->records_vector().back().span;
      Result<Syntax> file = parse_file(*tokens, end);
      bool expect_fail = input.filename().string().rfind("fail_", 0) == 0;
      std::string dump;
      if (file) {
        EXPECT_FALSE(expect_fail) << input << " parses but is named fail_";
        EXPECT_EQ(testing::check_invariants(file->root(), *tokens), "") << input;
        collect_kinds(file->root(), seen);
        dump = dump_tree(file->root());
      } else {
        EXPECT_TRUE(expect_fail) << input << ": " << file.error().text();
        std::ostringstream out;
        out << "error: " << map.describe(file.error().span()) << ": " << file.error().text()
            << " @ \"" << map.text(file.error().span()) << "\"\n";
        dump = out.str();
      }
      fs::path golden = input;
      golden.replace_extension(".tree");
      if (update) {
        std::ofstream(golden, std::ios::binary) << dump;
        continue;
      }
      ASSERT_TRUE(fs::exists(golden)) << golden << " is missing; run with QUILLOW_UPDATE=1";
      EXPECT_EQ(dump, read(golden)) << input;
    }
  }
  EXPECT_GT(files, 0u);
  // Every kind of node appears in some dump, so the golden files cover the whole grammar. The
  // kinds of none-delimited groups cannot be written as text; ParserGrammar tests them.
  seen.insert({NodeKind::TypeGroup, NodeKind::PatGroup, NodeKind::ExprGroup, NodeKind::StmtGroup,
               NodeKind::ItemGroup});
  std::string missing;
#define QUILLOW_NODE_CHECK(name, cat) \
  if (!seen.count(NodeKind::name)) missing += " " #name;
  QUILLOW_NODE_KINDS(QUILLOW_NODE_CHECK)
#undef QUILLOW_NODE_CHECK
  EXPECT_EQ(missing, "") << "node kinds that no golden file shows";
}

}  // namespace
}  // namespace quillow
