// Bytes as flat buffers of the C interface through the decoder, the encoder and the guarded
// expansion.
#include "fuzz/fuzz_main.h"
#include "tests/support/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QUILLOW_FUZZ_CHECK(quillow::testing::check_bridge(data, size));
  return 0;
}
