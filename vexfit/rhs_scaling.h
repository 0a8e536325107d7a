// Power-of-two scaling of the right-hand sides of a fit.
#pragma once

#include <cmath>

#include "control_points.h"

namespace vexfit {

// 2^-e such that max_i max(|x2_i - Xo|, |y2_i - Yo|) * 2^-e lies in
// [0.5, 1): the factorisation then works on values in [-1, 1] whatever the
// magnitude of the coordinates, and scaling back is exact.  1 when all
// secondary points coincide; 0 when the maximum is not finite.
inline long double rhs_scaling(const ControlPoints& cp, const Centring& c) {
  long double m = 0;
  for (int32_t i = 1; i <= cp.n; ++i) {
    m = std::fmax(m, std::fabs(cp.x2[i] - c.Xo));
    m = std::fmax(m, std::fabs(cp.y2[i] - c.Yo));
  }
  if (!std::isfinite(m)) return 0;
  if (m == 0) return 1;
  return std::ldexp(1.0L, -(std::ilogb(m) + 1));
}

}  // namespace vexfit
