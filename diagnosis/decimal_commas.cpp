#include "diagnosis/decimal_commas.h"

#include <algorithm>
#include <cmath>

namespace tp {

namespace {

// The decimals most lines write (0 when fewer than half write the same).
int usualDecimals(const std::array<std::int64_t, 11>& counts, std::int64_t lines) {
  const auto most = std::max_element(counts.begin(), counts.end());
  const int k = static_cast<int>(most - counts.begin());
  return k >= 1 && k <= 4 && 2 * *most >= lines ? k : 0;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  const std::size_t m = v.size() / 2;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(m), v.end());
  return v[m];
}

std::string written(const CommaCandidate& k) {
  // The fields of the scan are joined by blanks: "A B C [D]".
  std::vector<std::string> f;
  std::size_t at = 0;
  while (at <= k.text.size()) {
    const std::size_t end = k.text.find(' ', at);
    f.push_back(k.text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  if (k.shape == CommaCandidate::YComma) return f[0] + " " + f[1] + "," + f[2];
  std::string s = f[0] + "," + f[1] + " " + f[2];
  if (f.size() > 3) s += "," + f[3];
  return s;
}

CommaLine commaLine(const CommaCandidate& k) {
  CommaLine c;
  c.line = k.line;
  c.name = k.name;
  c.written = written(k);
  c.shape = k.shape;
  c.readX = k.a;
  c.readY = k.b;
  return c;
}

}  // namespace

std::vector<CommaLine> decimalCommaLines(const ListScan& scan) {
  std::vector<CommaLine> out;
  const std::vector<CommaCandidate>& cands = scan.commaCandidates;
  if (cands.empty()) return out;
  const std::int64_t plain = static_cast<std::int64_t>(scan.plainY.size());
  if (plain >= 3) {
    std::vector<double> y = scan.plainY;
    std::sort(y.begin(), y.end());
    const double w = y.back() - y.front(), middle = y[y.size() / 2];
    const auto inside = [&](double v) { return v >= y.front() - w - 1 && v <= y.back() + w + 1; };
    const int kx = usualDecimals(scan.xDecimals, plain), ky = usualDecimals(scan.yDecimals, plain);
    for (const CommaCandidate& k : cands) {
      bool comma = false;
      if (k.shape == CommaCandidate::XComma) {
        const bool nearer = 10 * std::fabs(k.c - middle) < std::fabs(k.b - middle);
        const bool digits = (kx >= 1 && k.bDigits == kx) || (k.dDigits >= 1 && k.dDigits == k.bDigits);
        comma = nearer || (digits && inside(k.c));
      } else {
        comma = ky >= 1 && k.cDigits == ky && inside(k.b);
      }
      if (comma) out.push_back(commaLine(k));
    }
    return out;
  }
  // The whole list alike: its XComma lines decide together.
  std::vector<double> b, c;
  bool leadingZero = false;
  std::int64_t x = 0, sameFifth = 0;
  for (const CommaCandidate& k : cands) {
    if (k.shape != CommaCandidate::XComma) continue;
    ++x;
    b.push_back(std::fabs(k.b));
    c.push_back(std::fabs(k.c));
    leadingZero |= k.bLeadingZero;
    if (k.dDigits >= 1 && k.dDigits == k.bDigits) ++sameFifth;
  }
  if (x == 0) return out;
  if (leadingZero || 2 * sameFifth >= x || median(c) >= 100 * std::max(median(b), 1.0))
    for (const CommaCandidate& k : cands)
      if (k.shape == CommaCandidate::XComma) out.push_back(commaLine(k));
  return out;
}

}  // namespace tp
