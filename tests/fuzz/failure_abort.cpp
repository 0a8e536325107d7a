#include <cstdio>
#include <cstdlib>

#include "fuzz_check.h"

namespace tp::fuzz {

void fail(const std::string& what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what.c_str());
  std::abort();
}

}  // namespace tp::fuzz
