// Writing a fit's results into the fit vector and the residual tables.
#pragma once

#include <cstdint>

#include "control_points.h"

namespace vexfit {

// Stores coefficient k = 1..count at its element and its cofactor at the
// cofactor element for u unknowns.
void store_coefficients(const FitOutput& out, int32_t u, int32_t count,
                        const long double* coef, const long double* cofactor);

// Residuals vx = x2 - X, vy = y2 - Y at every control point, (X, Y) from
// `value`, and their sum of squares into element 1.  Returns false when any
// value written (residuals, sum, coefficients, cofactors) is not finite.
template <class Value>
bool store_residuals(const ControlPoints& cp, const FitOutput& out, int32_t u,
                     Value value);

bool fit_vector_finite(const FitOutput& out, int32_t u);

template <class Value>
bool store_residuals(const ControlPoints& cp, const FitOutput& out, int32_t u,
                     Value value) {
  long double sum = 0;
  for (int32_t i = 1; i <= cp.n; ++i) {
    long double X, Y;
    value(cp.x1[i], cp.y1[i], X, Y);
    out.vx[i] = cp.x2[i] - X;
    out.vy[i] = cp.y2[i] - Y;
    sum += out.vx[i] * out.vx[i] + out.vy[i] * out.vy[i];
  }
  out.fit[1] = sum;
  // The sum is finite only if every residual is.
  return fit_vector_finite(out, u);
}

}  // namespace vexfit
