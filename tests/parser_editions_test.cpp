// The items of tests/parse/editions.txt, whose parse depends on the edition: each one that some
// edition accepts parses, prints back and has every function parse strictly on its own; each
// one that no edition accepts is refused. (tests/parse/editions_oracle.py checks the table
// against rustc.)
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/parse_fixture.h"

namespace quillow {
namespace {

using testing::check_invariants;
using testing::functions_with_bodies;
using testing::Source;

// What goes wrong with `item`, or "" when it parses as it should.
std::string problem(const std::string& item) {
  SymbolScope scope;
  Source s(item);
  Result<Syntax> file = parse_file(s.tokens);
  if (!file) return file.error().text();
  if (std::string broken = check_invariants(file->root(), s.tokens); !broken.empty()) return broken;
  for (NodeRef fn : functions_with_bodies(file->root())) {
    TokenStream tokens = fn.tokens();
    Result<Syntax> strict = parse_fn_item(tokens);
    if (!strict) return "strict parse fails: " + strict.error().text();
  }
  return "";
}

TEST(ParserEditions, WhatSomeEditionParsesParsesAndWhatNoneDoesIsRefused) {
  std::ifstream in(std::string(QUILLOW_SOURCE_DIR) + "/tests/parse/editions.txt");
  ASSERT_TRUE(in) << "tests/parse/editions.txt is missing";
  size_t items = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    size_t bar = line.find(" | ");
    ASSERT_NE(bar, std::string::npos) << line;
    bool some_edition = line.substr(0, bar) != "none";
    std::string item = line.substr(bar + 3);
    std::string got = problem(item);
    if (some_edition)
      EXPECT_EQ(got, "") << item;
    else
      EXPECT_NE(got, "") << "accepted: " << item;
    ++items;
  }
  EXPECT_GT(items, 0u);
}

// The end-to-end crate of the 2015 edition, as its functions reach the attribute.
TEST(ParserEditions, TheEdition2015CrateReadsStrictly) {
  std::ifstream in(std::string(QUILLOW_SOURCE_DIR) + "/tests/edition-2015/src/cases.rs");
  ASSERT_TRUE(in);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(problem(text), "");
}

}  // namespace
}  // namespace quillow
