#include "text/monitor_figures.h"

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

#include "text/field_formats.h"

namespace tp {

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
