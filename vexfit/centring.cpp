#include "centring.h"

#include <cmath>

namespace vexfit {

long double compensated_sum(const long double* a, int32_t n) {
  long double sum = 0, carry = 0;
  for (int32_t i = 1; i <= n; ++i) {
    const long double t = sum + a[i];
    if (std::fabs(sum) >= std::fabs(a[i]))
      carry += (sum - t) + a[i];
    else
      carry += (a[i] - t) + sum;
    sum = t;
  }
  return sum + carry;
}

bool centre(const ControlPoints& cp, Centring& c) {
  const long double n = cp.n;
  c.xo = compensated_sum(cp.x1, cp.n) / n;
  c.yo = compensated_sum(cp.y1, cp.n) / n;
  c.Xo = compensated_sum(cp.x2, cp.n) / n;
  c.Yo = compensated_sum(cp.y2, cp.n) / n;
  long double spread = 0;
  for (int32_t i = 1; i <= cp.n; ++i) {
    spread = std::fmax(spread, std::fabs(cp.x1[i] - c.xo));
    spread = std::fmax(spread, std::fabs(cp.y1[i] - c.yo));
  }
  // fmax ignores a NaN operand; the finiteness test below catches it
  // through the centroids, which a NaN coordinate makes NaN.
  if (!(spread > 0) || !std::isfinite(spread)) return false;
  c.scale = 1 / spread;
  return std::isfinite(c.xo) && std::isfinite(c.yo) && std::isfinite(c.Xo) &&
         std::isfinite(c.Yo) && std::isfinite(c.scale) && c.scale > 0;
}

}  // namespace vexfit
