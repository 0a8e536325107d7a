#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "fuzz_check.h"
#include "harnesses.h"
#include "text/field_formats.h"
#include "text/fixed_point.h"

namespace tp::fuzz {

namespace {

// The field by the rule, through std::to_chars: fixed notation with d
// decimals, a minus sign for every negative value (also when its printed
// digits are all zero), none for zero itself (-0.0 included), blanks on
// the left up to the width, never cut.
std::string expectedField(long double v, int width, int decimals) {
  static char buf[5200];
  const auto r = std::to_chars(buf, buf + sizeof buf, v == 0 ? 0.0L : v, std::chars_format::fixed, decimals);
  std::string s(buf, r.ptr);
  if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<std::size_t>(width) - s.size(), ' ');
  return s;
}

}  // namespace

int fixedFormat(const std::uint8_t* data, std::size_t size) {
  // Bytes 0-7: the significand, 8-9: the exponent and sign, 10: decimals
  // (0 to 20), 11: width (0 to 40).  The value is built by arithmetic, so
  // it is always a real x87 value (no unnormal bit patterns).
  if (size < 12) return 0;
  std::uint64_t m;
  std::memcpy(&m, data, 8);
  const int raw = data[8] | (data[9] << 8);
  const bool negative = (raw & 0x8000) != 0;
  // Exponents from the smallest subnormal to the largest finite value,
  // weighted towards the range coordinates live in.
  int e = (raw & 0x7FFF) % (16384 + 16445 + 63) - 16445 - 63;
  if ((raw & 0x4000) == 0) e = (raw & 0x3FFF) % 160 - 120;
  long double v = std::ldexp(static_cast<long double>(m), e);
  if (negative) v = -v;
  if (!std::isfinite(v)) return 0;
  const int decimals = data[10] % 21;
  const int width = data[11] % 41;

  const std::string got = fixed(v, width, decimals);
  const std::string want = expectedField(v, width, decimals);
  TP_FUZZ_CHECK(got == want, "fixed(" + std::to_string(static_cast<double>(v)) + ", " + std::to_string(width) +
                                 ", " + std::to_string(decimals) + ") = \"" + got.substr(0, 60) + "\", expected \"" +
                                 want.substr(0, 60) + "\"");
  std::string appended = "x";
  appendFixed(appended, v, width, decimals);
  TP_FUZZ_CHECK(appended == "x" + want, "appendFixed differs from fixed");

  char buf[48];
  std::size_t length = 0;
  if (fastFixedText(v, decimals, buf, length)) {
    const std::string unpadded = expectedField(v, 0, decimals);
    TP_FUZZ_CHECK(std::string(buf, length) == unpadded, "fastFixedText: " + std::string(buf, length));
  }
  return 0;
}

}  // namespace tp::fuzz
