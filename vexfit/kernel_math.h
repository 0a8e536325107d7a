// exp and log for the vectorised kernel sums (kernel_sums.h): branch-free
// double routines that the compiler turns into SIMD code, lane by lane the
// same operations.  Included only by the kernel variants' translation
// units; madd is a fused multiply-add where the instruction set has one
// (__FMA__), else a product and a sum.
//
// exp_neg(x), x <= 0: Cody & Waite's reduction x = k ln 2 + r, |r| <=
// ln 2 / 2, ln 2 in two parts (the high part with 32 trailing zero bits,
// so k ln2_hi is exact), exp(r) by its Taylor polynomial of degree 13
// (truncation below 4e-18 relative) in Horner's form, 2^k put into the
// exponent field.  x is clamped at -708 (exp(-708) = 3.3e-308, the result
// for every smaller x: a weight below 1e-307 of a kernel sum).  Relative
// error below 2 u, u = 2^-53 (measured 1.6 u; checked against std::exp in
// tests/vexfit/kernel_sums_test.cpp).
//
// log_pos(x), x > 0: the reduction of musl's log, x = 2^e m with m in
// [sqrt(1/2), sqrt(2)) by integer arithmetic on the representation, then
// log m = 2 atanh(s), s = (m - 1) / (m + 1), |s| <= 0.1716, by its series
// to s^23 (truncation below 1e-19), log x = e ln 2 + log m.  x is clamped
// at 1e-300 (the kernel r^2 log r of thin_plate_spline.h is then below
// 1e-297 there, its limit 0 within rounding).  Relative error below 3 u
// (measured 2.6 u; same test).
// Sources: Cody & Waite, "Software Manual for the Elementary Functions"
// (1980); Muller, "Elementary Functions: Algorithms and Implementation"
// (3rd ed., 2016), chapters 5 and 11.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

namespace vexfit::kernel_math {

[[gnu::always_inline]] inline double madd(double a, double b, double c) {
#ifdef __FMA__
  return __builtin_fma(a, b, c);
#else
  return a * b + c;
#endif
}

[[gnu::always_inline]] inline double exp_neg(double x) {
  constexpr double log2e = 1.4426950408889634074;
  constexpr double ln2_hi = 6.93147180369123816490e-01;  // 0x3fe62e42fee00000
  constexpr double ln2_lo = 1.90821492927058770002e-10;
  constexpr double magic = 6755399441055744.0;  // 1.5 2^52: rounds to an integer
  x = std::max(x, -708.0);
  const double t = madd(x, log2e, magic);
  const double k = t - magic;
  const double r = madd(-k, ln2_lo, madd(-k, ln2_hi, x));
  double p = 1.0 / 6227020800.0;
  p = madd(p, r, 1.0 / 479001600.0);
  p = madd(p, r, 1.0 / 39916800.0);
  p = madd(p, r, 1.0 / 3628800.0);
  p = madd(p, r, 1.0 / 362880.0);
  p = madd(p, r, 1.0 / 40320.0);
  p = madd(p, r, 1.0 / 5040.0);
  p = madd(p, r, 1.0 / 720.0);
  p = madd(p, r, 1.0 / 120.0);
  p = madd(p, r, 1.0 / 24.0);
  p = madd(p, r, 1.0 / 6.0);
  p = madd(p, r, 0.5);
  p = madd(p, r, 1.0);
  p = madd(p, r, 1.0);
  // k + 1023 in the exponent field; unsigned, so that a NaN argument (an
  // undefined point) wraps instead of overflowing: its result is NaN.
  const uint64_t kb = std::bit_cast<uint64_t>(t) - std::bit_cast<uint64_t>(magic);
  return p * std::bit_cast<double>((kb + 1023) << 52);
}

[[gnu::always_inline]] inline double log_pos(double x) {
  constexpr double ln2_hi = 6.93147180369123816490e-01;
  constexpr double ln2_lo = 1.90821492927058770002e-10;
  constexpr uint64_t half_root = 0x3fe6a09e667f3bcd;  // sqrt(1/2)
  constexpr double magic = 6755399441055744.0;
  // x = max(x, 1e-300) on the representation, without a comparison (which
  // the AVX2 variant would make a branch): for x >= 0 (and a NaN, kept) the
  // order of the doubles is that of their bits, and xb - floor_bits has its
  // sign bit set exactly when xb is below floor_bits.  Unsigned arithmetic
  // (it wraps, by definition).
  constexpr uint64_t floor_bits = std::bit_cast<uint64_t>(1e-300);
  const uint64_t xb = std::bit_cast<uint64_t>(x);
  const uint64_t below = uint64_t{0} - ((xb - floor_bits) >> 63);  // all ones when xb < floor_bits
  const uint64_t u = (xb ^ ((xb ^ floor_bits) & below)) - half_root;
  // e + 1023 by a logical shift (below 2047 for every finite x >= 1e-300),
  // then e as a double through the rounding constant.
  const uint64_t eb = (u + (uint64_t{1023} << 52)) >> 52;
  const double m = std::bit_cast<double>((u & 0x000fffffffffffff) + half_root);
  const double ed = std::bit_cast<double>(std::bit_cast<uint64_t>(magic) + eb) - (magic + 1023.0);
  const double s = (m - 1) / (m + 1);
  const double z = s * s;
  double p = 2.0 / 23;
  p = madd(p, z, 2.0 / 21);
  p = madd(p, z, 2.0 / 19);
  p = madd(p, z, 2.0 / 17);
  p = madd(p, z, 2.0 / 15);
  p = madd(p, z, 2.0 / 13);
  p = madd(p, z, 2.0 / 11);
  p = madd(p, z, 2.0 / 9);
  p = madd(p, z, 2.0 / 7);
  p = madd(p, z, 2.0 / 5);
  p = madd(p, z, 2.0 / 3);
  // log m = 2 s + s z p(z)
  const double log_m = madd(s * z, p, 2 * s);
  return madd(ed, ln2_hi, madd(ed, ln2_lo, log_m));
}

}  // namespace vexfit::kernel_math
