// The residuals of a fit and the finiteness test of everything it computed.
#pragma once

#include <cmath>

#include "fit_outcome.h"
#include "fit_state.h"

namespace vexfit {

// Residuals vx = x2 - X, vy = y2 - Y at every control point, (X, Y) from
// `value`, and their sum of squares.  Not finite when any residual, the
// sum, a coefficient or a cofactor is not finite (the sum is finite only if
// every residual is).
template <class Value>
FitOutcome finish_fit(FitState& s, Value value) {
  long double sum = 0;
  for (int32_t i = 1; i <= s.n; ++i) {
    long double X, Y;
    value(s.x1[i], s.y1[i], X, Y);
    s.vx[i] = s.x2[i] - X;
    s.vy[i] = s.y2[i] - Y;
    sum += s.vx[i] * s.vx[i] + s.vy[i] * s.vy[i];
  }
  s.sum_of_squares = sum;
  if (!std::isfinite(sum)) return FitOutcome::failure(VEXFIT_E_NOT_FINITE);
  for (std::size_t k = 0; k < s.coef.size(); ++k)
    if (!std::isfinite(s.coef[k]) || !std::isfinite(s.cofactor[k]))
      return FitOutcome::failure(VEXFIT_E_NOT_FINITE);
  for (long double e : s.r)
    if (!std::isfinite(e)) return FitOutcome::failure(VEXFIT_E_NOT_FINITE);
  return {};
}

}  // namespace vexfit
