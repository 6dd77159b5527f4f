// Work continued on a fresh stack: it runs, sees and adds to the caller's symbols, and its
// exceptions reach the caller.
#include "syntax/fresh_stack.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "syntax/symbol.h"

namespace quillow {
namespace {

TEST(FreshStack, WorkSharesTheSymbolsAndHandsBackItsException) {
  SymbolScope scope;
  Symbol before = intern("made_by_the_caller");
  Symbol inside{};
  std::string seen;
  ASSERT_TRUE(run_on_fresh_stack(1 << 20, [&] {
    seen = std::string(before.text());
    inside = intern("made_on_the_fresh_stack");
  }));
  EXPECT_EQ(seen, "made_by_the_caller");
  EXPECT_EQ(inside.text(), "made_on_the_fresh_stack");
  EXPECT_EQ(intern("made_on_the_fresh_stack"), inside);

  EXPECT_THROW(run_on_fresh_stack(1 << 20, [] { throw std::runtime_error("deep"); }),
               std::runtime_error);
  // The caller's table is its own again afterwards.
  EXPECT_EQ(intern("made_by_the_caller"), before);
}

}  // namespace
}  // namespace quillow
