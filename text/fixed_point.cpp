// Number formats of the protocol, the result files and the monitor.
//
// Fixed-point fields are formatted by an exact integer method whenever the
// rounded value fits in 63 bits: a long double is m * 2^e with a 64-bit
// integer significand m, so v * 10^d = m * 5^d * 2^(e + d) exactly, a 128-bit
// integer product shifted by e + d.  Rounding that product to an integer
// looks only at the bits shifted out, so the result is the correctly rounded
// decimal of the exact binary value, ties to even (only exact ties are ties),
// which is what std::to_chars produces.  Other values (larger, or more than
// 18 decimals) go through std::to_chars.
#include "text/fixed_point.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tp {

namespace {

using u128 = unsigned __int128;

constexpr int kFastMaxDecimals = 18;

constexpr std::uint64_t kPow10[20] = {1ULL,
                                      10ULL,
                                      100ULL,
                                      1000ULL,
                                      10000ULL,
                                      100000ULL,
                                      1000000ULL,
                                      10000000ULL,
                                      100000000ULL,
                                      1000000000ULL,
                                      10000000000ULL,
                                      100000000000ULL,
                                      1000000000000ULL,
                                      10000000000000ULL,
                                      100000000000000ULL,
                                      1000000000000000ULL,
                                      10000000000000000ULL,
                                      100000000000000000ULL,
                                      1000000000000000000ULL,
                                      10000000000000000000ULL};

constexpr std::uint64_t pow5(int d) {
  std::uint64_t p = 1;
  for (int i = 0; i < d; ++i) p *= 5;
  return p;
}

constexpr std::uint64_t kPow5[kFastMaxDecimals + 1] = {
    pow5(0),  pow5(1),  pow5(2),  pow5(3),  pow5(4),  pow5(5),  pow5(6),  pow5(7),  pow5(8),  pow5(9),
    pow5(10), pow5(11), pow5(12), pow5(13), pow5(14), pow5(15), pow5(16), pow5(17), pow5(18)};

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes v in decimal ending just before end; returns the first character.
char* writeDecimalBackwards(char* end, std::uint64_t v) {
  while (v >= 100) {
    const std::uint64_t q = v / 100;
    const unsigned r = static_cast<unsigned>(v - q * 100);
    end -= 2;
    std::memcpy(end, kDigitPairs + 2 * r, 2);
    v = q;
  }
  if (v >= 10) {
    end -= 2;
    std::memcpy(end, kDigitPairs + 2 * v, 2);
  } else {
    *--end = static_cast<char>('0' + v);
  }
  return end;
}

// Writes exactly n digits of v (zero-filled) ending just before end.
char* writeDigitsBackwards(char* end, std::uint64_t v, int n) {
  while (n >= 2) {
    const std::uint64_t q = v / 100;
    const unsigned r = static_cast<unsigned>(v - q * 100);
    end -= 2;
    std::memcpy(end, kDigitPairs + 2 * r, 2);
    v = q;
    n -= 2;
  }
  if (n == 1) *--end = static_cast<char>('0' + v % 10);
  return end;
}

// The significand and binary exponent of a finite long double: |v| = m * 2^e.
struct Binary {
  std::uint64_t m;
  int e;
  bool negative;
};

Binary decompose(long double v) {
  static_assert(LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384, "x87 80-bit long double expected");
  unsigned char bytes[sizeof(long double)];
  std::memcpy(bytes, &v, sizeof v);
  Binary b;
  std::memcpy(&b.m, bytes, 8);
  std::uint16_t se;
  std::memcpy(&se, bytes + 8, 2);
  b.negative = (se & 0x8000) != 0;
  const int biased = se & 0x7FFF;
  // Normal numbers carry the integer bit in m; denormals have biased 0 and
  // the exponent of biased 1.
  b.e = (biased == 0 ? 1 : biased) - 16383 - 63;
  return b;
}

// round(m * 2^e * 10^d) to an integer, ties to even, when the result is
// below 2^63; false otherwise.
bool scaledRound(std::uint64_t m, int e, int d, std::uint64_t& out) {
  if (m == 0) {
    out = 0;
    return true;
  }
  const u128 p = static_cast<u128>(m) * kPow5[d];  // < 2^106
  const int s = e + d;                              // out = p * 2^s
  if (s >= 0) {
    if (s >= 63) return false;
    if (p >= (static_cast<u128>(1) << (63 - s))) return false;
    out = static_cast<std::uint64_t>(p << s);
    return true;
  }
  const int r = -s;
  if (r >= 108) {  // p < 2^106 <= half of 2^r: rounds to 0
    out = 0;
    return true;
  }
  const u128 q = p >> r;
  const u128 rem = p - (q << r);
  const u128 half = static_cast<u128>(1) << (r - 1);
  u128 n = q;
  if (rem > half || (rem == half && (q & 1) != 0)) ++n;
  if (n >= (static_cast<u128>(1) << 63)) return false;
  out = static_cast<std::uint64_t>(n);
  return true;
}

}  // namespace

bool fastFixedText(long double v, int decimals, char* buf, std::size_t& length) {
  if (decimals < 0 || decimals > kFastMaxDecimals || !std::isfinite(v)) return false;
  const Binary b = decompose(v);
  std::uint64_t n;
  if (!scaledRound(b.m, b.e, decimals, n)) return false;
  // At most 19 integer digits, the point, 18 decimals and the sign.
  char tmp[48];
  char* end = tmp + sizeof tmp;
  char* p = end;
  if (decimals > 0) {
    const std::uint64_t scale = kPow10[decimals];
    const std::uint64_t ip = n / scale;
    p = writeDigitsBackwards(p, n - ip * scale, decimals);
    *--p = '.';
    p = writeDecimalBackwards(p, ip);
  } else {
    p = writeDecimalBackwards(p, n);
  }
  if (b.negative && v != 0) *--p = '-';
  length = static_cast<std::size_t>(end - p);
  std::memcpy(buf, p, length);
  return true;
}

bool nearRoundingBoundary(long double v, int d, long double margin) {
  if (!std::isfinite(v)) return true;
  const long double av = std::fabs(v);
  // Zero too: a negative value that prints as zeros keeps its minus sign.
  if (av <= margin) return true;
  static const long double kScale[] = {1.0L, 10.0L, 100.0L, 1000.0L, 10000.0L, 100000.0L, 1000000.0L};
  const long double s = d >= 0 && d <= 6 ? kScale[d] : std::pow(10.0L, d);
  const long double a = av * s;
  if (!(a < 0x1p62L)) return true;  // no integer part to split off: computed exactly
  // a carries one rounding (a * 2^-64); a - trunc(a) is then exact.
  const long double fraction = a - static_cast<long double>(static_cast<std::int64_t>(a));
  return std::fabs(fraction - 0.5L) <= (margin + av * 0x1p-60L) * s;
}

}  // namespace tp
