// Any bytes through the lexer: a value or an error, and printed tokens lex back the same.
#include <string_view>

#include "fuzz/fuzz_main.h"
#include "tests/support/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QUILLOW_FUZZ_CHECK(
      quillow::testing::check_lex(std::string_view(reinterpret_cast<const char*>(data), size)));
  return 0;
}
