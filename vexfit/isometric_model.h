// Isometric model: rotation and shift (image scale 1).
#pragma once

#include "control_points.h"
#include "fit_outcome.h"
#include "fit_state.h"

namespace vexfit {

// Exact least-squares rotation about the centroids.  With
// p_i = (x1_i - xo, y1_i - yo) and q_i = (x2_i - Xo, y2_i - Yo) in metres:
//   alpha = atan2(sum(p_x q_y - p_y q_x), sum(p_x q_x + p_y q_y)),
//   a[0] = b[0] = 0, a[1] = cos(alpha) / scale, b[1] = sin(alpha) / scale,
// evaluated as the conformal model of degree 1.  Cofactors from the
// linearised model in (tx, ty, alpha): 1/n for a[0] and b[0]; with
// Q_alpha = 1 / sum |p_i|^2, (sin(alpha) / scale)^2 Q_alpha for a[1] and
// (cos(alpha) / scale)^2 Q_alpha for b[1].  u = 3.  R is the Cholesky
// factor of the normal matrix of the rows of isometric_rows.  Fails when a value is not finite.
FitOutcome fit_isometric(FitState& s);

// The linearised design rows at the rotation (sine sa, cosine ca) in
// (tx, ty, alpha / scale): X-row [1, 0, -(sa xi + ca eta)], Y-row
// [0, 1, ca xi - sa eta].
void isometric_rows(long double sa, long double ca, long double xi, long double eta,
                    long double* xrow, long double* yrow);

}  // namespace vexfit
