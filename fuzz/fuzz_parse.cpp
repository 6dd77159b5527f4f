// Rust text through the whole-file, strict function and lenient function parsers, with the tree
// invariants checked on every tree that comes back.
#include <string_view>

#include "fuzz/fuzz_main.h"
#include "tests/support/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QUILLOW_FUZZ_CHECK(
      quillow::testing::check_parse(std::string_view(reinterpret_cast<const char*>(data), size)));
  return 0;
}
