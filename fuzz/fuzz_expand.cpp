// An argument text and an item text (split at the first 0xFF byte or a `---` line) through the
// whole expansion. One input in eight also expands the output again, which costs twice as much.
#include <string_view>

#include "fuzz/fuzz_main.h"
#include "tests/support/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  // The choice depends on the input alone, so that a reported input replays the same way.
  size_t sum = 0;
  for (unsigned char c : text) sum += c;
  QUILLOW_FUZZ_CHECK(quillow::testing::check_expand(text, sum % 8 == 0));
  return 0;
}
