// One point through a fitted model and the Hausbrandt correction: the
// arithmetic that the batch entry and the per-point table entries share, so
// that both give the same figures bit for bit.
#pragma once

#include <cstdint>

#include "conformal_model.h"
#include "control_index.h"
#include "hausbrandt.h"
#include "polynomial_model.h"

namespace vexfit {

// (X, Y) by the model (the general polynomial when `polynomial`, else the
// conformal of `degree`, which with degree 1 is also the isometric model)
// and the correction (dx, dy) from the control residuals `cr` (index:
// built from the same cr, or nullptr for the plain scan); dx = dy = 0
// without `correct`.
inline void transform_point(bool polynomial, int32_t degree, const long double* coef,
                            const Centring& c, const ControlResiduals& cr,
                            const ControlIndex* index, bool correct, long double x,
                            long double y, long double& X, long double& Y, long double& dx,
                            long double& dy) {
  if (polynomial)
    polynomial_value(degree, coef, c, x, y, X, Y);
  else
    conformal_value(degree, coef, c, x, y, X, Y);
  dx = dy = 0;
  if (correct) hausbrandt(cr, index, X, Y, dx, dy);
}

}  // namespace vexfit
