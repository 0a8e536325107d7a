#include "diagnosis/grid_ranges.h"

#include <cmath>
#include <initializer_list>

namespace tp {

namespace {

struct Range {
  long double lo = INFINITY, hi = -INFINITY;
  bool within(long double a, long double b) const { return lo >= a && hi <= b; }
};

Range rangeOf(const long double* v, std::int32_t n) {
  Range r;
  for (std::int32_t i = 1; i <= n; ++i) r.lo = std::fmin(r.lo, v[i]), r.hi = std::fmax(r.hi, v[i]);
  return r;
}

bool looksLikeGrid(const Range& x, const Range& y) {
  if (x.within(5300000, 6200000)) {
    for (long double zone : {5e6L, 6e6L, 7e6L, 8e6L})
      if (y.within(zone + 300000, zone + 700000)) return true;
    if (y.within(100000, 900000)) return true;
  }
  return x.within(100000, 800000) && y.within(100000, 900000);
}

}  // namespace

AxisOrder gridAxisOrder(const long double* x, const long double* y, std::int32_t n) {
  if (n < 1) return AxisOrder::Unknown;
  const Range rx = rangeOf(x, n), ry = rangeOf(y, n);
  const bool given = looksLikeGrid(rx, ry), exchanged = looksLikeGrid(ry, rx);
  if (given && !exchanged) return AxisOrder::AsGiven;
  if (exchanged && !given) return AxisOrder::Exchanged;
  return AxisOrder::Unknown;
}

}  // namespace tp
