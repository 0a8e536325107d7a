#include "text/coordinate_text.h"

#include <cfloat>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <locale.h>

namespace tp {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The "C" locale, created once for the life of the program.
locale_t cLocale() {
  static const locale_t loc = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return loc;
}

// Significant digits handed to strtold.  Every number that can decide a
// rounding of the 80-bit format (a representable value or the midpoint of
// two neighbours) has at most 11 516 significant decimal digits: the
// midpoint m * 2^-16446 of two subnormals (m < 2^65) has
// log10(2^65 * 5^16446) < 11 516 of them, and larger exponents need
// fewer.  A longer digit string is therefore cut to kKeptDigits digits
// and a final digit 1 is appended in place of the rest (the rest is never
// zero, since trailing zeros are removed first): the shortened number lies
// strictly between the same two neighbours of the decimal grid as the
// original, and no rounding boundary lies there, so it rounds the same.
constexpr std::int64_t kKeptDigits = 12000;

// Decimal exponents beyond which the result is decided without strtold:
// a value of at least 10^4933 overflows (the largest finite value is
// 1.19e4932) and one below 10^-4951 is less than half the smallest
// subnormal (3.65e-4951) and rounds to zero.
constexpr std::int64_t kOverflowPower = 4933;
constexpr std::int64_t kZeroPower = -4951;

static_assert(LDBL_MANT_DIG == 64, "long double must be the x87 extended format");

// 10^k for k = 0..27, all exact in the extended format (5^27 < 2^63).
constexpr int kExactPowers = 27;
constexpr auto kPow10 = [] {
  struct Table {
    long double v[kExactPowers + 1];
  } t{};
  long double p = 1;
  for (int k = 0; k <= kExactPowers; ++k, p *= 10) t.v[k] = p;
  return t;
}();

// The value sign * S * 10^q, S being the count significant digits
// digit(0 .. count-1) (the first and the last non-zero), correctly rounded
// to the extended format; false when it overflows.
template <class Digit>
bool roundDecimal(bool negative, std::int64_t count, std::int64_t q, const Digit& digit, long double& value) {
  const std::int64_t leadPower = q + count - 1;  // 10^leadPower <= |value| < 10^(leadPower+1)
  if (leadPower >= kOverflowPower) return false;
  if (leadPower < kZeroPower) {
    value = negative ? -0.0L : 0.0L;
    return true;
  }

  // Fast path: at most 19 significant digits are an exact 64-bit integer
  // S, and 10^|q| for |q| <= 27 is exact, so one multiplication or
  // division, rounded to nearest by the x87 unit at its (default) 64-bit
  // precision, gives the correctly rounded value.
  if (count <= 19 && q >= -kExactPowers && q <= kExactPowers) {
    std::uint64_t s = 0;
    for (std::int64_t k = 0; k < count; ++k) s = s * 10 + static_cast<std::uint64_t>(digit(k) - '0');
    const long double significand = static_cast<long double>(s);
    const long double v = q < 0 ? significand / kPow10.v[-q] : significand * kPow10.v[q];
    value = negative ? -v : v;
    return true;
  }

  // Canonical text for strtold: sign, digits, 'e', exponent.  It holds no
  // decimal point, so no locale setting could change its meaning; the C
  // locale is used all the same.
  static thread_local char buffer[kKeptDigits + 64];
  char* o = buffer;
  if (negative) *o++ = '-';
  std::int64_t kept = count;
  if (count > kKeptDigits) kept = kKeptDigits;
  for (std::int64_t k = 0; k < kept; ++k) *o++ = digit(k);
  if (count > kKeptDigits) {
    *o++ = '1';
    q += count - kKeptDigits - 1;
  }
  *o++ = 'e';
  if (q < 0) *o++ = '-';
  std::uint64_t mag = q < 0 ? static_cast<std::uint64_t>(-q) : static_cast<std::uint64_t>(q);
  char expDigits[24];
  int nd = 0;
  do {
    expDigits[nd++] = static_cast<char>('0' + mag % 10);
    mag /= 10;
  } while (mag != 0);
  while (nd > 0) *o++ = expDigits[--nd];
  *o = '\0';

  const locale_t loc = cLocale();
  long double v = loc != static_cast<locale_t>(0) ? ::strtold_l(buffer, nullptr, loc) : std::strtold(buffer, nullptr);
  if (std::isinf(v)) return false;
  value = v;
  return true;
}

}  // namespace

bool ParseCoordinate(std::string_view text, long double& value) {
  const char* p = text.data();
  const char* const end = p + text.size();

  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';

  const char* intBegin = p;
  while (p != end && isDigit(*p)) ++p;
  const char* intEnd = p;

  bool point = false;
  const char* fracBegin = p;
  const char* fracEnd = p;
  if (p != end && *p == '.') {
    point = true;
    fracBegin = ++p;
    while (p != end && isDigit(*p)) ++p;
    fracEnd = p;
  }
  if (intBegin == intEnd && !point) return false;

  std::int64_t exponent = 0;
  if (p != end && (*p == 'E' || *p == 'e')) {
    ++p;
    bool expNegative = false;
    if (p != end && (*p == '+' || *p == '-')) expNegative = *p++ == '-';
    while (p != end && isDigit(*p) && exponent < 500) exponent = exponent * 10 + (*p++ - '0');
    if (expNegative) exponent = -exponent;
  }
  if (p != end) return false;

  // The digits of both parts, as one string, are D = d1 d2 ... dm and the
  // value is D * 10^(exponent - fraction length).  Find the significant
  // digits: without leading and trailing zeros.  They may lie in either
  // part or span both.
  const std::int64_t intLen = intEnd - intBegin;
  auto digitAt = [&](std::int64_t k) -> char {  // k-th digit of D, from 0
    return k < intLen ? intBegin[k] : fracBegin[k - intLen];
  };
  const std::int64_t total = intLen + (fracEnd - fracBegin);
  std::int64_t first = 0;
  while (first < total && digitAt(first) == '0') ++first;
  if (first == total) {
    value = negative ? -0.0L : 0.0L;
    return true;
  }
  std::int64_t last = total - 1;
  while (digitAt(last) == '0') --last;

  // Significant digits digitAt(first..last); value = S * 10^q.
  const std::int64_t trailingZeros = total - 1 - last;
  const std::int64_t q = exponent - (fracEnd - fracBegin) + trailingZeros;
  return roundDecimal(negative, last - first + 1, q, [&](std::int64_t k) { return digitAt(first + k); }, value);
}

void CoordinateScanner::reset() {
  state_ = kStart;
  negative_ = point_ = expNegative_ = false;
  intLen_ = fracLen_ = 0;
  first_ = last_ = -1;
  exponent_ = 0;
  significant_.clear();
}

// A run [p, q) of digits, all at once: where its first and last non-zero
// digits lie, and the significant ones up to the kept number.
inline void CoordinateScanner::digits(const char* p, const char* q) {
  if (p == q) return;
  const std::int64_t at = intLen_ + fracLen_;  // index of *p among all digits
  std::ptrdiff_t from = 0;                      // the first digit of the run that is significant
  if (first_ < 0) {
    while (p + from != q && p[from] == '0') ++from;
    if (p + from == q) return;  // leading zeros only
    first_ = at + from;
  }
  std::ptrdiff_t k = q - p - 1;
  while (k >= from && p[k] == '0') --k;
  if (k >= from) last_ = at + k;
  const std::int64_t kept = static_cast<std::int64_t>(significant_.size());
  if (kept < kKeptDigits)
    significant_.append(p + from, static_cast<std::size_t>(std::min<std::int64_t>(q - p - from, kKeptDigits - kept)));
}

void CoordinateScanner::feed(const char* p, const char* end) {
  while (p != end) {
    switch (state_) {
      case kStart:
        state_ = kInt;
        if (*p == '+' || *p == '-') negative_ = *p++ == '-';
        break;
      case kInt: {
        const char* q = p;
        while (q != end && isDigit(*q)) ++q;
        digits(p, q);
        intLen_ += q - p;
        p = q;
        if (p == end) return;
        if (*p == '.') {
          point_ = true;
          state_ = kFrac;
        } else if ((*p == 'E' || *p == 'e') && intLen_ > 0) {
          state_ = kExpStart;
        } else {
          state_ = kInvalid;
        }
        ++p;
        break;
      }
      case kFrac: {
        const char* q = p;
        while (q != end && isDigit(*q)) ++q;
        digits(p, q);
        fracLen_ += q - p;
        p = q;
        if (p == end) return;
        state_ = *p == 'E' || *p == 'e' ? kExpStart : kInvalid;
        ++p;
        break;
      }
      case kExpStart:
        state_ = kExp;
        if (*p == '+' || *p == '-') expNegative_ = *p++ == '-';
        break;
      case kExp:
        // Digits are taken while the exponent so far is below 500; a digit
        // after that, or anything else, makes the text invalid.
        while (p != end && isDigit(*p) && exponent_ < 500) exponent_ = exponent_ * 10 + (*p++ - '0');
        if (p != end) state_ = kInvalid;
        break;
      case kInvalid:
        return;
    }
  }
}

bool CoordinateScanner::finish(long double& value) const {
  if (state_ == kInvalid || state_ == kStart) return false;
  // The digits of both parts with the point must hold a character.
  if (intLen_ == 0 && !point_) return false;
  if (first_ < 0) {
    value = negative_ ? -0.0L : 0.0L;
    return true;
  }
  // The significant digits are those from first_ to last_ among all
  // digits; significant_ holds the first kKeptDigits of them.
  const std::int64_t exponent = expNegative_ ? -exponent_ : exponent_;
  const std::int64_t trailingZeros = intLen_ + fracLen_ - 1 - last_;
  const std::int64_t q = exponent - fracLen_ + trailingZeros;
  const char* digits = significant_.data();
  return roundDecimal(negative_, last_ - first_ + 1, q, [digits](std::int64_t k) { return digits[k]; }, value);
}

}  // namespace tp
