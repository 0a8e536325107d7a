// Sums of the Hausbrandt correction for many points at once, in double,
// vectorised across points: one SIMD lane per point, the control points in
// row order in every lane, so a point's sums do not depend on the batch it
// is in.  Variants: portable (plain double arithmetic), AVX2 + FMA and
// AVX-512F, each compiled in a translation unit of its own with the
// instruction set it needs; correction_sums_kernel() gives the one the
// caller chose, or the widest one the processor supports.
//
// For point j with centred model value (ax[j], ay[j]) and the centred
// control positions (px[i], py[i]) and residuals (vx[i], vy[i]) of a
// SumsPlan, i = 0..n-1:
//   d2_i = (ax - px_i)^2 + (ay - py_i)^2,  w_i = 1 / d2_i,
//   sw[j] = sum w_i,  swx[j] = sum w_i vx_i,  swy[j] = sum w_i vy_i,
//   d2min[j] = min d2_i.
// Two weights share one division, w_a = d2_b / (d2_a d2_b) and
// w_b = d2_a / (d2_a d2_b): each weight carries at most 3 roundings
// beyond those of its d2.  The AVX2 and AVX-512 variants perform the same
// operations lane by lane (products added with fused multiply-add) and so
// give identical bits; the portable one rounds each product separately.
// Error bounds on these sums are in correction_batch.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vexfit {

// Control positions relative to a centre and residuals, in double,
// structure of arrays.
struct SumsPlan {
  int32_t n = 0;
  std::vector<double> px, py, vx, vy;
};

// Points are processed in multiples of this many lanes; callers pad.
inline constexpr std::size_t kSumsLanes = 16;

// count must be a multiple of kSumsLanes.
using SumsKernel = void (*)(const SumsPlan& plan, std::size_t count, const double* ax,
                            const double* ay, double* sw, double* swx, double* swy,
                            double* d2min);

enum class SumsIsa { portable, avx2, avx512 };

void correction_sums_portable(const SumsPlan&, std::size_t, const double*, const double*, double*,
                              double*, double*, double*);
void correction_sums_avx2(const SumsPlan&, std::size_t, const double*, const double*, double*,
                          double*, double*, double*);
void correction_sums_avx512(const SumsPlan&, std::size_t, const double*, const double*, double*,
                            double*, double*, double*);

const char* sums_isa_name(SumsIsa isa);
// Whether this processor runs the variant.
bool sums_isa_supported(SumsIsa isa);
// The variant's kernel (whether or not it is supported here).
SumsKernel sums_kernel(SumsIsa isa);
// The widest supported variant, chosen on the first call.
SumsIsa best_sums_isa();

// The variant a caller asks for (vexfit_options.kernel: the values of
// VEXFIT_KERNEL_AUTO .. VEXFIT_KERNEL_AVX512).
enum class SumsChoice { best = 0, portable = 1, avx2 = 2, avx512 = 3 };

// The kernel of that choice: the widest supported variant for `best`;
// nullptr for a variant this processor does not run.
SumsKernel correction_sums_kernel(SumsChoice choice);

}  // namespace vexfit
