// The options of vexfit2.h as the library's code uses them, and the rule
// for the structs that may grow (a leading size, members beyond it at
// their defaults, unknown trailing bytes zero).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <thread>

#include "vexfit2.h"

namespace vexfit {

// The structs of the first version of the interface, as long as their
// last member: a caller's size below this is an error.
constexpr std::size_t first_options_size = offsetof(vexfit_options, kernel) + sizeof(int32_t);

// Copies the caller's struct (size bytes, the first member) into `out`,
// which holds the defaults: the members within the caller's size are
// taken from it, the others keep their defaults.  `first` is the size of
// the struct's first version.
template <class S>
vexfit_status read_grown(const S* in, std::size_t first, S& out) {
  std::size_t size = 0;
  std::memcpy(&size, in, sizeof size);
  if (size < first) return VEXFIT_E_ARGUMENT;
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(in);
  for (std::size_t k = sizeof(S); k < size; ++k)
    if (bytes[k] != 0) return VEXFIT_E_UNSUPPORTED;
  std::memcpy(&out, in, std::min(size, sizeof(S)));
  out.size = sizeof(S);
  return VEXFIT_OK;
}

struct Options {
  int32_t threads = 0;  // 0: the library's choice
  int32_t kernel = VEXFIT_KERNEL_AUTO;
};

// The caller's options (NULL: the defaults) checked: a negative thread
// count or a kernel out of range is VEXFIT_E_ARGUMENT, a kernel this
// processor does not run VEXFIT_E_UNSUPPORTED.
vexfit_status read_options(const vexfit_options* in, Options& out);

// Threads to use at most: the caller's count, or for 0 the hardware's,
// from 1 to 8.
inline int32_t thread_width(int32_t threads) {
  if (threads > 0) return threads;
  return std::clamp<int32_t>(static_cast<int32_t>(std::thread::hardware_concurrency()), 1, 8);
}

}  // namespace vexfit
