#include "text/field_formats.h"

#include <charconv>
#include <cmath>
#include <string>

#include "text/fixed_point.h"

namespace tp {

namespace {

void appendStars(std::string& out, int width, int decimals) {
  const int n = width > decimals + 2 ? width : decimals + 2;
  out.append(static_cast<std::size_t>(n), '*');
}

// The fixed text (no filling) through std::to_chars.  Only zero itself
// (-0.0) loses its sign; this path serves values of 2^63 and more (which
// are never zero) and more than 18 decimals.
std::string_view slowFixed(char* buf, std::size_t cap, long double v, int decimals) {
  auto r = std::to_chars(buf, buf + cap, v == 0 ? 0.0L : v, std::chars_format::fixed, decimals);
  return std::string_view(buf, static_cast<std::size_t>(r.ptr - buf));
}

void padTo(std::string& out, std::size_t length, int width) {
  if (static_cast<int>(length) < width) out.append(static_cast<std::size_t>(width) - length, ' ');
}

}  // namespace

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

}  // namespace tp
