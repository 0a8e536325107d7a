// Independent tasks over a few threads, for the corrections' dense work
// (blocks of a factorisation, rows of a sum over pairs of points).
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace vexfit {

// Runs task(0) .. task(count - 1), each taken by the next free one of up
// to `threads` threads (this one among them; fewer where no more can be
// started).  The first exception of a task is thrown here once every
// thread has ended; the tasks not yet started are then skipped.
template <class F>
void run_tasks(int32_t count, int32_t threads, F task) {
  std::atomic<int32_t> next{0};
  std::exception_ptr failed;
  std::mutex failed_lock;
  auto worker = [&] {
    for (int32_t t; (t = next.fetch_add(1, std::memory_order_relaxed)) < count;) {
      try {
        task(t);
      } catch (...) {
        const std::lock_guard<std::mutex> g(failed_lock);
        if (!failed) failed = std::current_exception();
        next.store(count, std::memory_order_relaxed);
      }
    }
  };
  std::vector<std::thread> pool;
  const int32_t extra = std::min(threads, count) - 1;
  try {
    for (int32_t k = 0; k < extra; ++k) pool.emplace_back(worker);
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  worker();
  for (std::thread& t : pool) t.join();
  if (failed) std::rethrow_exception(failed);
}

}  // namespace vexfit
