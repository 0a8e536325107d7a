// The integer-based fixed formatter against std::to_chars, which rounds
// the exact binary value correctly (ties to even).  Millions of values:
// random coordinates, random bit patterns over the whole range of the
// method and past it, exact ties with their neighbours, values a hair off
// a decimal tie, the 2^63 boundary, tiny, denormal and negative values.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "text/field_formats.h"
#include "text/fixed_point.h"

namespace tp {
namespace {

// std::to_chars, which keeps the minus sign of a negative value whose
// digits are all zero; only -0.0 itself is written without one.
std::string reference(long double v, int d) {
  char buf[6000];
  auto r = std::to_chars(buf, buf + sizeof buf, v == 0 ? 0.0L : v, std::chars_format::fixed, d);
  return std::string(buf, r.ptr);
}

class FastFixedAgainstToChars : public ::testing::Test {
 protected:
  std::mt19937_64 rng{20261222};
  long long checked = 0, fast = 0, failures = 0;

  void check(long double v, int d) {
    ++checked;
    char buf[48];
    std::size_t len;
    if (fastFixedText(v, d, buf, len)) ++fast;
    const std::string got = fixed(v, 0, d);
    const std::string want = reference(v, d);
    if (got != want && ++failures <= 20)
      ADD_FAILURE() << "d=" << d << " v=" << reference(v, 30) << " got " << got << " want " << want;
  }
  int randomDecimals() { return 2 + static_cast<int>(rng() % 3); }
  // A long double from a significand with its top bit set and a binary
  // exponent: m * 2^e.
  static long double make(std::uint64_t m, int e) { return std::ldexp(static_cast<long double>(m), e); }
};

TEST_F(FastFixedAgainstToChars, RandomCoordinates) {
  std::uniform_real_distribution<double> big(-1e7, 1e7), small(-10, 10);
  for (int i = 0; i < 1000000; ++i) {
    // Full 64-bit significands, not just doubles widened.
    long double v = static_cast<long double>(big(rng)) + static_cast<long double>(small(rng)) * 1e-9L;
    check(v, randomDecimals());
  }
  for (int i = 0; i < 500000; ++i) check(static_cast<long double>(small(rng)) * 1e-3L, randomDecimals());
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(fast, checked);  // the whole common range goes the fast way
}

TEST_F(FastFixedAgainstToChars, RandomBitPatterns) {
  // Binary exponents from far below the last decimal to beyond 2^63 / 10^d,
  // every d the method takes, both signs.
  for (int i = 0; i < 1500000; ++i) {
    const std::uint64_t m = rng() | (1ULL << 63);
    const int d = static_cast<int>(rng() % 19);
    const int e = -130 + static_cast<int>(rng() % 140);
    long double v = make(m, e);
    if (rng() & 1) v = -v;
    check(v, d);
  }
  EXPECT_EQ(failures, 0);
  EXPECT_GT(fast, checked / 3);
  EXPECT_LT(fast, checked);  // and the fallback was taken too
}

TEST_F(FastFixedAgainstToChars, ExactTiesAndTheirNeighbours) {
  // v * 10^d has the fraction exactly 1/2 only when v = t / 2^(d + 1) with
  // t odd.
  for (int i = 0; i < 500000; ++i) {
    const int d = static_cast<int>(rng() % 9);
    const int bits = 1 + static_cast<int>(rng() % 62);
    const std::uint64_t t = (rng() >> (64 - bits)) | 1;
    long double v = std::ldexp(static_cast<long double>(t), -(d + 1));
    if (rng() & 1) v = -v;
    check(v, d);
    check(std::nextafter(v, HUGE_VALL), d);
    check(std::nextafter(v, -HUGE_VALL), d);
  }
  EXPECT_EQ(failures, 0);
}

TEST_F(FastFixedAgainstToChars, JustOffDecimalTies) {
  // (k + 1/2) / 10^d computed in long double lies a few ulps off the tie,
  // on either side; its neighbours too.
  std::uniform_int_distribution<std::int64_t> k(-100000000000LL, 100000000000LL);
  for (int i = 0; i < 400000; ++i) {
    const int d = randomDecimals();
    long double v = (static_cast<long double>(k(rng)) + 0.5L) / static_cast<long double>(std::pow(10.0L, d));
    check(v, d);
    check(std::nextafter(v, HUGE_VALL), d);
    check(std::nextafter(v, -HUGE_VALL), d);
  }
  EXPECT_EQ(failures, 0);
}

TEST_F(FastFixedAgainstToChars, AroundTheLimitOfTheMethod) {
  for (int d = 0; d <= 18; ++d) {
    const long double limit = std::ldexp(1.0L, 63) / std::pow(10.0L, d);
    long double up = limit, down = limit;
    for (int j = 0; j < 2000; ++j) {
      check(up, d);
      check(-down, d);
      up = std::nextafter(up, HUGE_VALL);
      down = std::nextafter(down, 0.0L);
    }
  }
  EXPECT_EQ(failures, 0);
}

TEST_F(FastFixedAgainstToChars, TinyDenormalAndExtremes) {
  const long double values[] = {0.0L, -0.0L, 4e-4951L, -4e-4951L, 7.3e-4951L, 1e-4940L, 1e-30L, -5e-5L, 4.9999e-5L,
                                5e-5L, 5.0001e-5L, 0.5L, -0.5L, 1.5L, 2.5L, 1e18L, 9.2e18L, 9.3e18L, 1e100L, -1e4000L,
                                std::numeric_limits<long double>::max(), std::numeric_limits<long double>::min()};
  for (long double v : values)
    for (int d = 0; d <= 18; ++d) check(v, d);
  for (int i = 0; i < 200000; ++i) {
    const std::uint64_t m = rng() >> (rng() % 64);  // denormal significands of every length
    long double v;
    unsigned char bytes[sizeof(long double)] = {};
    std::memcpy(bytes, &m, 8);
    bytes[9] = (rng() & 1) ? 0x80 : 0;
    std::memcpy(&v, bytes, sizeof v);
    check(v, randomDecimals());
  }
  EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace tp
