#include "kernel_sums.h"

#include <algorithm>

#include "correction_sums.h"

namespace vexfit {

KernelSums kernel_sums() {
  static const KernelSums best = [] {
    switch (best_sums_isa()) {
      case SumsIsa::avx512: return &kernel_sums_avx512;
      case SumsIsa::avx2: return &kernel_sums_avx2;
      case SumsIsa::portable: break;
    }
    return &kernel_sums_portable;
  }();
  return best;
}

QuadraticSums quadratic_sums() {
  static const QuadraticSums best = [] {
    switch (best_sums_isa()) {
      case SumsIsa::avx512: return &quadratic_sums_avx512;
      case SumsIsa::avx2: return &quadratic_sums_avx2;
      case SumsIsa::portable: break;
    }
    return &quadratic_sums_portable;
  }();
  return best;
}

void kernel_sums_any(const KernelPlan& plan, std::size_t count, const double* ax, const double* ay,
                     double* sx, double* sy) {
  const KernelSums sums = kernel_sums();
  const std::size_t whole = count / kKernelLanes * kKernelLanes;
  if (whole > 0) sums(plan, whole, ax, ay, sx, sy);
  if (whole == count) return;
  // The rest padded with its last point.
  double px[kKernelLanes], py[kKernelLanes], rx[kKernelLanes], ry[kKernelLanes];
  for (std::size_t l = 0; l < kKernelLanes; ++l) {
    const std::size_t k = std::min(whole + l, count - 1);
    px[l] = ax[k];
    py[l] = ay[k];
  }
  sums(plan, kKernelLanes, px, py, rx, ry);
  for (std::size_t k = whole; k < count; ++k) {
    sx[k] = rx[k - whole];
    sy[k] = ry[k - whole];
  }
}

}  // namespace vexfit
