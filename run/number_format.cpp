// Provisional formatter built on std::to_chars; to be replaced by the exact
// fast formatter.
#include "run/number_format.h"

#include <charconv>
#include <cmath>
#include <string>

namespace tp {

void appendFixed(std::string& out, long double v, int width, int decimals) {
  if (!std::isfinite(v)) {
    out.append(static_cast<std::size_t>(width), '*');
    return;
  }
  char buf[6000];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
  if (!s.empty() && s[0] == '-' && s.find_first_not_of("-0.") == std::string_view::npos) s.remove_prefix(1);
  if (static_cast<int>(s.size()) < width) out.append(static_cast<std::size_t>(width) - s.size(), ' ');
  out.append(s);
}

std::string fixed(long double v, int width, int decimals) {
  std::string s;
  appendFixed(s, v, width, decimals);
  return s;
}

void appendScientific(std::string& out, long double v) {
  if (!std::isfinite(v) || v == 0) {
    out.append(" 0.00000000000000E+0000");
    return;
  }
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
  std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
  bool neg = s[0] == '-';
  if (neg) s.remove_prefix(1);
  auto e = s.find('e');
  out.push_back(neg ? '-' : ' ');
  out.append(s.substr(0, e));
  out.push_back('E');
  out.push_back(s[e + 1]);
  std::string_view digits = s.substr(e + 2);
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

std::string monitorFigure(long double v, int decimals, std::string_view sep) {
  std::string s = fixed(v, 0, decimals);
  (void)sep;
  return s;
}

std::string monitorFigure(long double v, int decimals) { return monitorFigure(v, decimals, userThousandsSeparator()); }

const std::string& userThousandsSeparator() {
  static const std::string none;
  return none;
}

}  // namespace tp
