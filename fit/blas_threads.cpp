#include "fit/blas_threads.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <system_error>
#include <thread>

namespace tp {

int setBlasThreads(int threads) {
  if (std::getenv("OPENBLAS_NUM_THREADS") != nullptr) return 0;
  int t = threads > 0 ? threads : static_cast<int>(std::thread::hardware_concurrency());
  t = std::clamp(t, 1, kBlasThreads);
  if (t > 1) {
    // A limit of the user's processes: OpenBLAS could start none either.
    try {
      std::thread([] {}).join();
    } catch (const std::system_error&) {
      t = 1;
    }
  }
  if (setenv("OPENBLAS_NUM_THREADS", std::to_string(t).c_str(), 0) != 0) return 0;
  return t;
}

}  // namespace tp
