// The avx2 variant of kernel_sums.h: AVX2 + FMA, compiled with -mavx2 -mfma;
// called only when the processor has its instructions.
#include "kernel_math.h"
#include "kernel_sums.h"

namespace vexfit {
namespace {
#include "kernel_sums_loop.h"
}  // namespace

void kernel_sums_avx2(const KernelPlan& plan, std::size_t count, const double* ax, const double* ay,
                    double* sx, double* sy) {
  sums_loop(plan, count, ax, ay, sx, sy);
}

void quadratic_sums_avx2(const KernelPlan& plan, double c0, const double* rows, std::size_t count,
                         const double* ax, const double* ay, double* q, double* work) {
  quadratic_loop(plan, c0, rows, count, ax, ay, q, work);
}

}  // namespace vexfit
