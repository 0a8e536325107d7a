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
#include "run/number_format.h"

#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <string>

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

void appendStars(std::string& out, int width, int decimals) {
  const int n = width > decimals + 2 ? width : decimals + 2;
  out.append(static_cast<std::size_t>(n), '*');
}

// The fixed text (no filling) through std::to_chars, with the minus sign
// dropped when every printed digit is zero.
std::string_view slowFixed(char* buf, std::size_t cap, long double v, int decimals) {
  auto r = std::to_chars(buf, buf + cap, v, std::chars_format::fixed, decimals);
  std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
  if (!s.empty() && s[0] == '-' && s.find_first_not_of("-0.") == std::string_view::npos) s.remove_prefix(1);
  return s;
}

void padTo(std::string& out, std::size_t length, int width) {
  if (static_cast<int>(length) < width) out.append(static_cast<std::size_t>(width) - length, ' ');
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
  if (b.negative && n != 0) *--p = '-';
  length = static_cast<std::size_t>(end - p);
  std::memcpy(buf, p, length);
  return true;
}

void appendFixed(std::string& out, long double v, int width, int decimals) {
  if (!std::isfinite(v)) {
    appendStars(out, width, decimals);
    return;
  }
  char buf[48];
  std::size_t len;
  if (fastFixedText(v, decimals, buf, len)) {
    padTo(out, len, width);
    out.append(buf, len);
    return;
  }
  // The largest long double has 4933 integer digits.
  char big[5000 + 64];
  if (decimals > 64) decimals = 64;
  std::string_view s = slowFixed(big, sizeof big, v, decimals);
  padTo(out, s.size(), width);
  out.append(s);
}

std::string fixed(long double v, int width, int decimals) {
  std::string s;
  appendFixed(s, v, width, decimals);
  return s;
}

void appendScientific(std::string& out, long double v) {
  if (!std::isfinite(v)) {
    out.append(23, '*');
    return;
  }
  if (v == 0) {
    out.append(" 0.00000000000000E+0000");
    return;
  }
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
  std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
  const bool neg = s[0] == '-';
  if (neg) s.remove_prefix(1);
  const auto e = s.find('e');
  out.push_back(neg ? '-' : ' ');
  out.append(s.substr(0, e));
  out.push_back('E');
  out.push_back(s[e + 1]);
  const std::string_view digits = s.substr(e + 2);
  if (digits.size() < 4) out.append(4 - digits.size(), '0');
  out.append(digits);
}

std::string scientific(long double v) {
  std::string s;
  appendScientific(s, v);
  return s;
}

void appendInt(std::string& out, long long v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

std::string integer(long long v) {
  std::string s;
  appendInt(s, v);
  return s;
}

void appendName16(std::string& out, const PointName& name) {
  if (name.length < PointName::kMaxLength) out.append(PointName::kMaxLength - name.length, ' ');
  out.append(name.view());
}

namespace {

constexpr int kMonitorDigits = 10;
constexpr std::size_t kMaxGroupedDigits = 5000;

// Inserts the separator into the integer digits by the POSIX grouping
// rule: each element is the size of the next group leftwards, the last one
// repeats, and CHAR_MAX (or a non-positive size) ends the grouping.
std::string groupDigits(std::string_view digits, std::string_view sep, std::string_view grouping) {
  if (sep.empty() || grouping.empty()) return std::string(digits);
  bool cutBefore[kMaxGroupedDigits] = {};  // cutBefore[k]: a separator before the k-th digit from the right
  std::size_t pos = 0, gi = 0;
  int size = 0;
  for (;;) {
    if (gi < grouping.size()) {
      const int g = grouping[gi++];
      if (g <= 0 || g == CHAR_MAX) break;
      size = g;
    }
    pos += static_cast<std::size_t>(size);
    if (pos >= digits.size() || pos >= kMaxGroupedDigits) break;
    cutBefore[pos] = true;
  }
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    const std::size_t fromRight = digits.size() - i;
    if (fromRight < kMaxGroupedDigits && cutBefore[fromRight] && i > 0) out.append(sep);
    out.push_back(digits[i]);
  }
  return out;
}

}  // namespace

std::string monitorFigure(long double v, int decimals, std::string_view sep, std::string_view grouping) {
  if (decimals < 0) decimals = 0;
  if (!std::isfinite(v)) return std::string(static_cast<std::size_t>(decimals) + 2, '*');
  if (v == 0) v = 0;  // no sign for -0
  // 10 significant digits, correctly rounded; the exponent is that of the
  // rounded value.
  char sci[64];
  auto r = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific, kMonitorDigits - 1);
  std::string_view s(sci, static_cast<std::size_t>(r.ptr - sci));
  const bool negative = s[0] == '-';
  if (negative) s.remove_prefix(1);
  const auto epos = s.find('e');
  int exponent = 0;
  std::from_chars(s.data() + epos + (s[epos + 1] == '+' ? 2 : 1), s.data() + s.size(), exponent);
  // Decimals that 10 significant digits allow.
  const int allowed = kMonitorDigits - 1 - exponent;
  std::string intPart, fracPart;
  if (allowed >= decimals) {
    // Rounding to d decimals keeps within 10 significant digits.
    std::string fx = fixed(v < 0 ? -v : v, 0, decimals);
    const auto dot = fx.find('.');
    intPart = fx.substr(0, dot);
    if (dot != std::string::npos) fracPart = fx.substr(dot + 1);
  } else {
    // The 10 digits d1..d10 with the point after digit exponent + 1.
    std::string digits;
    digits.push_back(s[0]);
    digits.append(s.substr(2, static_cast<std::size_t>(kMonitorDigits - 1)));
    if (exponent >= kMonitorDigits - 1) {
      intPart = digits + std::string(static_cast<std::size_t>(exponent - (kMonitorDigits - 1)), '0');
    } else if (exponent >= 0) {
      intPart = digits.substr(0, static_cast<std::size_t>(exponent) + 1);
      fracPart = digits.substr(static_cast<std::size_t>(exponent) + 1);
    } else {
      // Only reached when decimals > 9 - exponent, i.e. many decimals.
      intPart.assign(1, '0');
      fracPart = std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
    if (static_cast<int>(fracPart.size()) < decimals)
      fracPart.append(static_cast<std::size_t>(decimals) - fracPart.size(), '0');
  }
  const bool allZero = intPart.find_first_not_of('0') == std::string::npos &&
                       fracPart.find_first_not_of('0') == std::string::npos;
  std::string out;
  if (negative && !allZero) out.push_back('-');
  out.append(groupDigits(intPart, sep, grouping));
  if (decimals > 0) {
    out.push_back('.');
    out.append(fracPart);
  }
  return out;
}

std::string monitorFigure(long double v, int decimals, std::string_view sep) {
  return monitorFigure(v, decimals, sep, "\3");
}

std::string monitorFigure(long double v, int decimals) {
  const NumericGrouping& g = userNumericGrouping();
  return monitorFigure(v, decimals, g.separator, g.grouping);
}

NumericGrouping numericGroupingFromEnvironment() {
  NumericGrouping g;
  locale_t loc = ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
  if (loc == static_cast<locale_t>(0)) return g;
  const char* sep = ::nl_langinfo_l(THOUSEP, loc);
  const char* grouping = ::nl_langinfo_l(GROUPING, loc);
  // The code set of the separator is that of LC_NUMERIC; CODESET belongs
  // to LC_CTYPE, which this locale object leaves at "C".
#ifdef __GLIBC__
  const char* codeset = ::nl_langinfo_l(_NL_NUMERIC_CODESET, loc);
#else
  const char* codeset = ::nl_langinfo_l(CODESET, loc);
#endif
  std::string sepBytes = sep ? sep : "";
  g.grouping = grouping ? grouping : "";
  if (!sepBytes.empty() && codeset && *codeset) {
    iconv_t cd = ::iconv_open("UTF-8", codeset);
    if (cd != reinterpret_cast<iconv_t>(-1)) {
      char out[64];
      char* ip = sepBytes.data();
      char* op = out;
      std::size_t il = sepBytes.size(), ol = sizeof out;
      if (::iconv(cd, &ip, &il, &op, &ol) != static_cast<std::size_t>(-1) && il == 0)
        g.separator.assign(out, static_cast<std::size_t>(op - out));
      ::iconv_close(cd);
    }
  }
  ::freelocale(loc);
  // Without a separator, or without a first group size, nothing is grouped.
  if (g.separator.empty() || g.grouping.empty() || static_cast<unsigned char>(g.grouping[0]) == 0 ||
      static_cast<unsigned char>(g.grouping[0]) == static_cast<unsigned char>(CHAR_MAX)) {
    g.separator.clear();
    g.grouping.clear();
  }
  return g;
}

const NumericGrouping& userNumericGrouping() {
  static const NumericGrouping g = numericGroupingFromEnvironment();
  return g;
}

const std::string& userThousandsSeparator() { return userNumericGrouping().separator; }

}  // namespace tp
