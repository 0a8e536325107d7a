#include "fuzz_check.h"

namespace tp::fuzz {

void fail(const std::string& what, const char* file, int line) {
  throw FuzzFailure(std::string(file) + ":" + std::to_string(line) + ": " + what);
}

}  // namespace tp::fuzz
