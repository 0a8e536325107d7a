// The AVX2 + FMA variant of correction_sums.h: four lanes.  Compiled with
// -mavx2 -mfma; called only when the processor has both.
#include <immintrin.h>

#include "correction_sums.h"

namespace vexfit {
namespace {

struct Avx2 {
  using T = __m256d;
  static constexpr std::size_t W = 4;
  static T load(const double* p) { return _mm256_loadu_pd(p); }
  static void store(double* p, T v) { _mm256_storeu_pd(p, v); }
  static T set1(double v) { return _mm256_set1_pd(v); }
  static T add(T a, T b) { return _mm256_add_pd(a, b); }
  static T sub(T a, T b) { return _mm256_sub_pd(a, b); }
  static T mul(T a, T b) { return _mm256_mul_pd(a, b); }
  static T div(T a, T b) { return _mm256_div_pd(a, b); }
  static T min(T a, T b) { return _mm256_min_pd(a, b); }
  static T madd(T a, T b, T c) { return _mm256_fmadd_pd(a, b, c); }
};

#include "correction_sums_loop.h"

}  // namespace

void correction_sums_avx2(const SumsPlan& plan, std::size_t count, const double* ax,
                          const double* ay, double* sw, double* swx, double* swy, double* d2min) {
  sums_loop<Avx2>(plan, count, ax, ay, sw, swx, swy, d2min);
}

}  // namespace vexfit
