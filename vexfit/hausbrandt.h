// Hausbrandt correction of a transformed point.
#pragma once

#include "control_index.h"

namespace vexfit {

// Correction of the point whose model value is (X, Y), in metres:
//   dx = sum w_i vx_i / sum w_i,  dy = sum w_i vy_i / sum w_i,
//   w_i = 1 / d_i^2,  d_i = |(X, Y) - P_i|,  P_i = (x2_i - vx_i, y2_i - vy_i),
// the residual field interpolated with inverse squared distances.  When
// (X, Y) coincides with control positions (d_i within
// coincidence_tolerance) the correction is the mean of their residuals:
// exactly (vx_i, vy_i) for a single one, so a control point ends at its
// secondary coordinates.  When every weight underflows (a point at an
// astronomic distance) the correction is the plain mean of the residuals,
// the limit of the formula; a NaN coordinate gives NaN corrections.  With
// `index` (built from the same cr) the coincident case costs O(1) and the
// weighted sum has no test in its loop; without it an O(n) pass finds
// coincidences first.  Both give bit-identical results.  Rounding error of
// the weighted mean: a few units of long double epsilon relative to
// max |v_i|.
void hausbrandt(const ControlResiduals& cr, const ControlIndex* index,
                long double X, long double Y, long double& dx,
                long double& dy);

}  // namespace vexfit
