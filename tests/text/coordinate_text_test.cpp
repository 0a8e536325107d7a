#include "text/coordinate_text.h"

#include <cfloat>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace tp {
namespace {

struct Case {
  const char* text;
  bool valid;
  long double value;  // when valid
};

// Texts of the coordinate grammar; the values are the compiler's own
// conversions of the same decimal numbers.
TEST(CoordinateText, GrammarAndValues) {
  const Case cases[] = {
      {"1e3", true, 1000.0L},
      {"+5", true, 5.0L},
      {".5", true, 0.5L},
      {"5.", true, 5.0L},
      {".", true, 0.0L},
      {"5E", true, 5.0L},
      {"5E+", true, 5.0L},
      {"5e-", true, 5.0L},
      {".e7", true, 0.0L},
      {"100.5", true, 100.5L},
      {"200.5", true, 200.5L},
      {"-.5e-1", true, -0.05L},
      {"0.1", true, 0.1L},
      {"5501234.567", true, 5501234.567L},
      {"-7654321.0001", true, -7654321.0001L},
      {"00012.50", true, 12.5L},
      {"1E500", true, 1e500L},
      {"1e0499", true, 1e499L},
      {"1e00000000500", true, 1e500L},  // leading zeros keep the exponent below 500
      {"12e-0003", true, 0.012L},
      {"1e4932", true, 1e4932L},
      {"1.18973149535723176502e4932", true, LDBL_MAX},
      {"4e-4951", true, LDBL_TRUE_MIN},   // above half the smallest subnormal
      {"3.36210314311209350626e-4932", true, LDBL_MIN},
      {"1e-4951", true, 0.0L},            // below half the smallest subnormal
      {"1e-4999", true, 0.0L},
      {"0.000000000000000000000000000000000000000000000000000000000000000001e-4940", true, 0.0L},
      {"1.2.3", false, 0},
      {"-", false, 0},
      {"+", false, 0},
      {"", false, 0},
      {"E5", false, 0},
      {"e", false, 0},
      {"-E1", false, 0},
      {"12a", false, 0},
      {"a12", false, 0},
      {"1e5000", false, 0},   // 5, 50, 500: the last 0 remains
      {"1e49999", false, 0},  // 4, 49, 499, 4999: the last 9 remains
      {"1e-5000", false, 0},
      {"1e4933", false, 0},   // overflows the 80-bit range
      {"-1e4933", false, 0},
      {"1e4999", false, 0},
      {"1.18973149535723176509e4932", false, 0},  // rounds beyond the largest value
      {"+-1", false, 0},
      {"1e+-5", false, 0},
      {"1e5.", false, 0},
      {"1ee5", false, 0},
      {"0x10", false, 0},
      {"inf", false, 0},
      {"nan", false, 0},
      {"1d5", false, 0},
      {"5\xb7", false, 0},
  };
  for (const Case& c : cases) {
    long double v = 12345.0L;
    const bool ok = ParseCoordinate(c.text, v);
    EXPECT_EQ(ok, c.valid) << '"' << c.text << '"';
    if (ok && c.valid) {
      EXPECT_EQ(v, c.value) << c.text;
    }
    if (!ok) {
      EXPECT_EQ(v, 12345.0L) << c.text << ": value changed on failure";
    }
  }
}

TEST(CoordinateText, ZerosKeepTheirSign) {
  const char* negative[] = {"-0", "-0.000", "-.", "-0e4999", "-1e-4999", "-4e-4952"};
  for (const char* t : negative) {
    long double v = 1;
    ASSERT_TRUE(ParseCoordinate(t, v)) << t;
    EXPECT_EQ(v, 0.0L) << t;
    EXPECT_TRUE(std::signbit(v)) << t;
  }
  long double v = -1;
  ASSERT_TRUE(ParseCoordinate("0", v));
  EXPECT_FALSE(std::signbit(v));
}

// Huge texts: linear work, and the value from the first significant digit.
TEST(CoordinateText, VeryLongTexts) {
  const std::size_t n = 10u << 20;
  long double v = 0;
  EXPECT_FALSE(ParseCoordinate("1" + std::string(n, '0'), v));        // 1e10485760
  EXPECT_TRUE(ParseCoordinate("0." + std::string(n, '0') + "1", v));  // 1e-10485761
  EXPECT_EQ(v, 0.0L);
  EXPECT_TRUE(ParseCoordinate("0." + std::string(n, '0') + "1e4999", v));
  EXPECT_EQ(v, 0.0L);
  // An exponent of at most 4999 cannot bring 1.23e10485762 into range.
  EXPECT_FALSE(ParseCoordinate("123" + std::string(n, '0') + "e-4999", v));
  EXPECT_TRUE(ParseCoordinate(std::string(n, '0') + "42." + std::string(n, '0'), v));
  EXPECT_EQ(v, 42.0L);
  EXPECT_TRUE(ParseCoordinate("0." + std::string(4000, '0') + "25e4001", v));
  EXPECT_EQ(v, 2.5L);
}

// --- Exact decimal expansions of binary values, for the rounding checks.

// A non-negative integer in base 10^9, least significant limb first.
using Big = std::vector<std::uint64_t>;
constexpr std::uint64_t kBase = 1000000000ULL;

void mulSmall(Big& a, std::uint64_t m) {  // m < 2^33
  std::uint64_t carry = 0;
  for (std::uint64_t& limb : a) {
    const unsigned __int128 p = static_cast<unsigned __int128>(limb) * m + carry;
    limb = static_cast<std::uint64_t>(p % kBase);
    carry = static_cast<std::uint64_t>(p / kBase);
  }
  while (carry) {
    a.push_back(carry % kBase);
    carry /= kBase;
  }
}

std::string toDigits(const Big& a) {
  std::string s = std::to_string(a.back());
  for (std::size_t i = a.size() - 1; i-- > 0;) {
    std::string part = std::to_string(a[i]);
    s += std::string(9 - part.size(), '0') + part;
  }
  return s;
}

// The exact decimal text of m * 2^e (m < 2^66), without exponent.
std::string exactDecimal(unsigned __int128 m, int e) {
  Big a;
  while (m) {
    a.push_back(static_cast<std::uint64_t>(m % kBase));
    m /= kBase;
  }
  if (a.empty()) return "0";
  if (e >= 0) {
    for (; e >= 30; e -= 30) mulSmall(a, 1ULL << 30);
    mulSmall(a, 1ULL << e);
    return toDigits(a);
  }
  // m * 2^e = m * 5^-e / 10^-e.
  int k = -e;
  for (int i = k; i > 0;) {
    int step = i < 13 ? i : 13;
    std::uint64_t p = 1;
    for (int s = 0; s < step; ++s) p *= 5;
    mulSmall(a, p);
    i -= step;
  }
  std::string d = toDigits(a);
  if (static_cast<int>(d.size()) <= k) d = std::string(static_cast<std::size_t>(k) - d.size() + 1, '0') + d;
  d.insert(d.size() - static_cast<std::size_t>(k), ".");
  return d;
}

// The x87 value with the given significand and biased exponent field.
long double fromBits(std::uint64_t significand, std::uint16_t exponentField) {
  long double v = 0;
  unsigned char bytes[sizeof(long double)] = {};
  std::memcpy(bytes, &significand, 8);
  std::memcpy(bytes + 8, &exponentField, 2);
  std::memcpy(&v, bytes, 10);
  return v;
}

// Every value is read back exactly from its exact decimal text; the
// midpoint of two neighbours goes to the even one; anything beyond the
// midpoint, however far down in the digits, goes to the upper one.
TEST(CoordinateText, CorrectlyRoundedAgainstExactExpansions) {
  std::mt19937_64 rng(20261222);
  struct Sample {
    std::uint64_t significand;
    std::uint16_t exponentField;
  };
  std::vector<Sample> samples = {
      {0x8000000000000000ULL, 16383},  // 1
      {0x8000000000000000ULL, 16383 - 1},
      {0xFFFFFFFFFFFFFFFFULL, 16383 + 20},
      {0x0000000000000001ULL, 0},      // smallest subnormal
      {0x0000000000000002ULL, 0},
      {0x7FFFFFFFFFFFFFFFULL, 0},      // largest subnormal
      {0x8000000000000000ULL, 1},      // smallest normal
      {0xFFFFFFFFFFFFFFFEULL, 0x7FFE},
  };
  for (int i = 0; i < 40; ++i) {
    std::uint64_t sig = rng() | 0x8000000000000000ULL;
    std::uint16_t ef;
    switch (i % 4) {
      case 0: ef = static_cast<std::uint16_t>(16383 - 40 + rng() % 80); break;   // surveying magnitudes
      case 1: ef = static_cast<std::uint16_t>(1 + rng() % 0x7FFD); break;        // any normal
      case 2: ef = 0; sig >>= 1 + rng() % 63; break;                              // subnormal
      default: ef = static_cast<std::uint16_t>(1 + rng() % 64); break;           // near the bottom
    }
    samples.push_back({sig, ef});
  }
  for (const Sample& s : samples) {
    const long double v = fromBits(s.significand, s.exponentField);
    const int e = (s.exponentField == 0 ? 1 : s.exponentField) - 16383 - 63;
    const std::string text = exactDecimal(s.significand, e);
    long double got = 0;
    ASSERT_TRUE(ParseCoordinate(text, got)) << text.substr(0, 60);
    EXPECT_EQ(got, v) << text.substr(0, 60);
    ASSERT_TRUE(ParseCoordinate("-" + text, got));
    EXPECT_EQ(got, -v);

    // The midpoint of v and its upper neighbour.
    const long double upper = std::nextafter(v, LDBL_MAX * 2);
    const std::string mid = exactDecimal((static_cast<unsigned __int128>(s.significand) << 1) | 1, e - 1);
    const long double even = (s.significand & 1) == 0 ? v : upper;
    ASSERT_TRUE(ParseCoordinate(mid, got));
    EXPECT_EQ(got, even) << "midpoint " << mid.substr(0, 60);
    // Just above: a 1 after 13 000 zeros, beyond any cut of the digits.
    const std::string above = mid + (mid.find('.') == std::string::npos ? "." : "") + std::string(13000, '0') + "1";
    ASSERT_TRUE(ParseCoordinate(above, got));
    EXPECT_EQ(got, upper) << "above midpoint " << mid.substr(0, 60);
    // Just below (a fraction's last digit is 5): ...4999...9.
    if (mid.find('.') != std::string::npos) {
      std::string below = mid;
      ASSERT_EQ(below.back(), '5');
      below.back() = '4';
      below += std::string(13000, '9');
      ASSERT_TRUE(ParseCoordinate(below, got));
      EXPECT_EQ(got, v) << "below midpoint " << mid.substr(0, 60);
    }
  }
}

// The top of the range: the midpoint above the largest value and anything
// beyond it overflow (the largest significand is odd, so the tie goes up).
TEST(CoordinateText, OverflowBoundary) {
  const int e = 0x7FFE - 16383 - 63;
  const std::string maxText = exactDecimal(0xFFFFFFFFFFFFFFFFULL, e);
  const std::string mid = exactDecimal((static_cast<unsigned __int128>(0xFFFFFFFFFFFFFFFFULL) << 1) | 1, e - 1);
  long double got = 0;
  ASSERT_TRUE(ParseCoordinate(maxText, got));
  EXPECT_EQ(got, LDBL_MAX);
  EXPECT_FALSE(ParseCoordinate(mid, got));
  std::string below = mid;
  below.back() = static_cast<char>(below.back() - 1);  // an integer: its last digit is not 0 here
  ASSERT_NE(mid.back(), '0');
  ASSERT_TRUE(ParseCoordinate(below, got));
  EXPECT_EQ(got, LDBL_MAX);
}

}  // namespace
}  // namespace tp

namespace tp {
namespace {

// The grammar written out once more: sign, digits, point and digits,
// exponent letter, sign, digits.  Returns false when the text does not
// match; otherwise mantissa and exponent digits are given back.
bool referenceSplit(const std::string& t, std::string& mantissa, std::string& expSign, std::string& expDigits) {
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  const std::size_t m0 = i;
  while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i;
  }
  if (i == m0) return false;
  mantissa = t.substr(0, i);
  expSign.clear();
  expDigits.clear();
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) expSign = t[i++];
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) expDigits += t[i++];
  }
  return i == t.size();
}

// Exponent digits that the "while below 500" rule takes completely: at
// most three significant digits, or four whose first three are below 500.
bool exponentTaken(const std::string& digits) {
  const std::size_t nz = digits.find_first_not_of('0');
  if (nz == std::string::npos) return true;
  const std::string sig = digits.substr(nz);
  return sig.size() <= 3 || (sig.size() == 4 && std::stoi(sig.substr(0, 3)) < 500);
}

// Random short texts over the grammar's characters: validity by the
// grammar above, values and overflow by the C library's strtold on an
// equivalent text ("0" before the mantissa, "0" for missing exponent
// digits).
TEST(CoordinateText, RandomTextsAgainstStrtold) {
  std::mt19937 rng(7);
  const char alphabet[] = "0123456789.eE+-+.9x";
  std::uniform_int_distribution<int> len(0, 9), pick(0, sizeof alphabet - 2);
  int valid = 0;
  for (int n = 0; n < 200000; ++n) {
    std::string t;
    for (int k = len(rng); k > 0; --k) t += alphabet[pick(rng)];
    std::string mantissa, expSign, expDigits;
    bool expected = referenceSplit(t, mantissa, expSign, expDigits) && exponentTaken(expDigits);
    long double want = 0;
    if (expected) {
      std::string sign;
      if (mantissa[0] == '+' || mantissa[0] == '-') {
        sign = mantissa.substr(0, 1);
        mantissa.erase(0, 1);
      }
      const std::string equivalent = sign + "0" + mantissa + "e" + expSign + (expDigits.empty() ? "0" : expDigits);
      want = std::strtold(equivalent.c_str(), nullptr);
      if (std::isinf(want)) expected = false;
    }
    long double got = 0;
    const bool ok = ParseCoordinate(t, got);
    ASSERT_EQ(ok, expected) << '"' << t << '"';
    if (ok) {
      ++valid;
      ASSERT_EQ(got, want) << t;
      ASSERT_EQ(std::signbit(got), std::signbit(want)) << t;
    }
  }
  EXPECT_GT(valid, 10000);  // the sample reaches the valid texts
}

}  // namespace
}  // namespace tp

namespace tp {
namespace {

// Coordinates as lists hold them: up to 20 digits with the point
// anywhere, sometimes an exponent; each against the C library's strtold.
TEST(CoordinateText, LongCoordinatesAgainstStrtold) {
  std::mt19937_64 rng(13);
  for (int n = 0; n < 300000; ++n) {
    const int digits = 1 + static_cast<int>(rng() % 20);
    std::string t = rng() % 2 ? "-" : "";
    std::string d;
    for (int k = 0; k < digits; ++k) d += static_cast<char>('0' + rng() % 10);
    d.insert(rng() % (d.size() + 1), ".");
    t += d;
    if (rng() % 4 == 0) t += "e" + std::to_string(static_cast<int>(rng() % 81) - 40);
    long double got = 0;
    ASSERT_TRUE(ParseCoordinate(t, got)) << t;
    const std::string equivalent = t[0] == '-' ? "-0" + t.substr(1) : "0" + t;
    ASSERT_EQ(got, std::strtold(equivalent.c_str(), nullptr)) << t;
  }
}

}  // namespace
}  // namespace tp
