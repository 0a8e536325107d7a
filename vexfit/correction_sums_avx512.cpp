// The AVX-512F variant of correction_sums.h: eight lanes.  Compiled with
// -mavx512f; called only when the processor has it.
#include <immintrin.h>

#include "correction_sums.h"

namespace vexfit {
namespace {

struct Avx512 {
  using T = __m512d;
  static constexpr std::size_t W = 8;
  static T load(const double* p) { return _mm512_loadu_pd(p); }
  static void store(double* p, T v) { _mm512_storeu_pd(p, v); }
  static T set1(double v) { return _mm512_set1_pd(v); }
  static T add(T a, T b) { return _mm512_add_pd(a, b); }
  static T sub(T a, T b) { return _mm512_sub_pd(a, b); }
  static T mul(T a, T b) { return _mm512_mul_pd(a, b); }
  static T div(T a, T b) { return _mm512_div_pd(a, b); }
  // Zero-masked with every lane selected: _mm512_min_pd itself makes GCC 12
  // warn about the undefined source of its mask form.
  static T min(T a, T b) { return _mm512_maskz_min_pd(static_cast<__mmask8>(0xFF), a, b); }
  static T madd(T a, T b, T c) { return _mm512_fmadd_pd(a, b, c); }
};

#include "correction_sums_loop.h"

}  // namespace

void correction_sums_avx512(const SumsPlan& plan, std::size_t count, const double* ax,
                            const double* ay, double* sw, double* swx, double* swy,
                            double* d2min) {
  sums_loop<Avx512>(plan, count, ax, ay, sw, swx, swy, d2min);
}

}  // namespace vexfit
