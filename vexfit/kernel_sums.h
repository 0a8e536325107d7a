// Kernel sums of collocation and the thin-plate spline for many points at
// once, in double, vectorised across points (one SIMD lane per point, the
// control points in row order in every lane, so that a point's sums do not
// depend on the batch it is in):
//   sx[j] = sum_i k(d2_ij) wx_i,  sy[j] = sum_i k(d2_ij) wy_i,
//   d2_ij = (ax_j - px_i)^2 + (ay_j - py_i)^2,
// with the kernel of the shape:
//   gaussian      k = exp(-d2 s)          (s = 1 / L^2)
//   exponential   k = exp(-sqrt(d2) s)    (s = 1 / L)
//   thin_plate    k = d2 log(d2) / 2      (r^2 log r; s unused)
// (the factor C0 of the covariance is in the weights).  exp and log are
// those of kernel_math.h (relative errors below 2 and 3 units of 2^-53).  Each
// sum is accumulated in the control points' order: its rounding error is
// within about (n + 2) 2^-53 sum_i |k_i w_i|.  Variants as for the
// Hausbrandt sums (correction_sums.h): portable, AVX2 + FMA, AVX-512F, the
// widest one the processor supports chosen once; AVX2 and AVX-512 give
// identical bits (the same operations with fused multiply-adds), the
// portable one rounds products separately.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vexfit {

enum class KernelShape { gaussian, exponential, thin_plate };

struct KernelPlan {
  KernelShape shape = KernelShape::gaussian;
  double s = 1;
  int32_t n = 0;
  std::vector<double> px, py, wx, wy;
};

// Points are processed in multiples of this many lanes; callers pad.
inline constexpr std::size_t kKernelLanes = 16;

// The quadratic form of collocation's mean error for many points at once:
//   q[j] = |L^-1 c_j|^2,  c_j = C0 k(d2_ij), i = 0..n-1,
// L^-1 lower triangular, its rows packed (row r, entries 0..r, at
// r (r + 1) / 2).  Points in blocks of kQuadraticLanes (callers pad);
// `work` holds n kQuadraticLanes doubles.  Rounding: each element of
// L^-1 c_j carries at most (r + 2) 2^-53 of the sum of the magnitudes of
// its terms.
inline constexpr std::size_t kQuadraticLanes = 32;
using QuadraticSums = void (*)(const KernelPlan& plan, double c0, const double* rows, std::size_t count,
                               const double* ax, const double* ay, double* q, double* work);

void quadratic_sums_portable(const KernelPlan&, double, const double*, std::size_t, const double*, const double*,
                             double*, double*);
void quadratic_sums_avx2(const KernelPlan&, double, const double*, std::size_t, const double*, const double*,
                         double*, double*);
void quadratic_sums_avx512(const KernelPlan&, double, const double*, std::size_t, const double*, const double*,
                           double*, double*);

// The widest variant this processor runs.
QuadraticSums quadratic_sums();

// count must be a multiple of kKernelLanes.
using KernelSums = void (*)(const KernelPlan& plan, std::size_t count, const double* ax,
                            const double* ay, double* sx, double* sy);

void kernel_sums_portable(const KernelPlan&, std::size_t, const double*, const double*, double*,
                          double*);
void kernel_sums_avx2(const KernelPlan&, std::size_t, const double*, const double*, double*, double*);
void kernel_sums_avx512(const KernelPlan&, std::size_t, const double*, const double*, double*,
                        double*);

// The widest variant this processor runs (the dispatch of correction_sums.h).
KernelSums kernel_sums();

// The sums of any count of points, padded to the lanes internally.
void kernel_sums_any(const KernelPlan& plan, std::size_t count, const double* ax, const double* ay,
                     double* sx, double* sy);

}  // namespace vexfit
