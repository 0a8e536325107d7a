// Checks inside the fuzz harnesses.  Under libFuzzer a failed check
// prints what failed and aborts, so the fuzzer records the input; when the
// corpus is replayed in a unit test it throws FuzzFailure instead, so the
// test names the input and goes on with the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace tp::fuzz {

class FuzzFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Defined once per build: failure_abort.cpp or failure_throw.cpp.
[[noreturn]] void fail(const std::string& what, const char* file, int line);

// A harness: takes the bytes of one input, returns 0.
using Harness = int (*)(const std::uint8_t* data, std::size_t size);

}  // namespace tp::fuzz

#define TP_FUZZ_CHECK(condition, what)                                                      \
  do {                                                                                      \
    if (!(condition)) ::tp::fuzz::fail(std::string(#condition ": ") + (what), __FILE__, __LINE__); \
  } while (0)
