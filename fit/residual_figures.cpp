#include "fit/residual_figures.h"

#include <cmath>

namespace tp {

ResidualFigures ComputeResidualFigures(const long double* vx, const long double* vy, std::int32_t n,
                                       std::int32_t u) {
  ResidualFigures f;
  for (std::int32_t i = 1; i <= n; ++i) {
    f.sumVx2 += vx[i] * vx[i];
    f.sumVy2 += vy[i] * vy[i];
    const long double ri = std::sqrt(vx[i] * vx[i] + vy[i] * vy[i]);
    if (ri > f.smax) {
      f.smax = ri;
      f.smaxRow = i;
    }
  }
  f.equations = 2 * n;
  f.redundancy = f.equations - u;
  f.m0 = f.redundancy > 0 ? std::sqrt((f.sumVx2 + f.sumVy2) / static_cast<long double>(f.redundancy)) : 0.0L;
  if (n > 0) {
    f.sx = std::sqrt(f.sumVx2 / static_cast<long double>(n));
    f.sy = std::sqrt(f.sumVy2 / static_cast<long double>(n));
  }
  f.s = std::sqrt(f.sx * f.sx + f.sy * f.sy);
  return f;
}

}  // namespace tp
