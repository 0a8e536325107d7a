// Work split into parts that run at once, each on a thread of its own
// where one can be had, for the corrections' fits and their per-point sums.
#pragma once

#include <cstdint>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace tp {

// Runs f(0) .. f(count - 1), f(0) on the calling thread and each other on
// a thread of its own (on the calling thread when no thread can be had, or
// every one there when serial); the first exception of any part is thrown
// here after all have ended, so none leaves its thread.
template <class F>
void runParts(int count, bool serial, F f) {
  std::vector<std::exception_ptr> failed(static_cast<std::size_t>(count > 0 ? count : 0));
  auto guarded = [&](int k) {
    try {
      f(k);
    } catch (...) {
      failed[static_cast<std::size_t>(k)] = std::current_exception();
    }
  };
  std::vector<std::thread> workers;
  std::vector<int> here;
  for (int k = 1; k < count; ++k) {
    if (serial) {
      here.push_back(k);
      continue;
    }
    try {
      workers.emplace_back(guarded, k);
    } catch (const std::system_error&) {
      here.push_back(k);
    }
  }
  if (count > 0) guarded(0);
  for (int k : here) guarded(k);
  for (std::thread& w : workers) w.join();
  for (const std::exception_ptr& e : failed)
    if (e) std::rethrow_exception(e);
}

// The rows first..last (inclusive) of part `part` of `parts` equal parts.
inline void partRows(std::int32_t first, std::int32_t last, int part, int parts, std::int32_t& a, std::int32_t& b) {
  const long long count = static_cast<long long>(last) - first + 1;
  a = first + static_cast<std::int32_t>(count * part / parts);
  b = first + static_cast<std::int32_t>(count * (part + 1) / parts) - 1;
}

}  // namespace tp
