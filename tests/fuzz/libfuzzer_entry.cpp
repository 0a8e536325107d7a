// The libFuzzer entry of one harness; TP_FUZZ_HARNESS names it.
#include "harnesses.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return tp::fuzz::TP_FUZZ_HARNESS(data, size);
}
