// Leave-one-out cross-validation of a correction on the control points,
// the transformation fitted again without each point as well.
//
// For control point i, leave it out of both the fit of the transformation
// and the correction, and compare what the two predict at the point with
// its secondary coordinates:
//   err_i = (x2_i, y2_i) - (model_(i)(x1_i, y1_i) + s_(i)(P_i)),
// model_(i) the transformation fitted without i, s_(i) the correction
// fitted to the residuals of that fit at the other points.  For the linear
// models (conformal, general polynomial) in closed form, with A the design
// matrix in the normalised unknowns (fit_state.h), R its QR factor, A_i
// the rows of point i and H_ii = A_i (A^T A)^-1 A_i^T:
//   g_i = (I - H_ii)^-1 e_i              the point's residual against
//                                         model_(i) (Cook & Weisberg 1982),
//   t_i = (A^T A)^-1 A_i^T g_i           the change of the coefficients,
//   e_j^(i) = e_j + A_j t_i              the residuals of model_(i),
//   s_(i)(P_i) = sum_{j != i} W_ij e_j^(i) = Z_i(e) + Z_i(A) t_i,
// Z = the correction's leave-one-out weights W applied to the residual
// columns and to the design columns (correction_model.h), so
//   err_i = g_i - Z_i(e) - Z_i(A) t_i,
// with R^-T solves only: O(n u^2) beside the correction's own work.  The
// isometric model is taken at its linearisation (first order, as in
// diagnostics.h).  The weights W are those of the positions of the fit of
// all points: refitting moves the other positions by |A_j t_i|, which
// changes the weights relatively by about |A_j t_i| / distance (1e-5 for
// centimetre residuals over hundreds of metres) and is left out.  The
// constants of a correction (covariance function, smoothing) stay those
// fitted to all points.
//
// The figure of a correction is the RMS of the position errors,
//   rms = sqrt(sum_i |err_i|^2 / n'),
// over the n' points the transformation can do without (a point whose
// H_ii has an eigenvalue within 1e-8 of 1 determines part of the model by
// itself; it is left out of every correction's figure alike).
#pragma once

#include <vector>

#include "correction_model.h"
#include "fit_state.h"

namespace vexfit {

struct CrossValidation {
  bool available = false;  // false: the correction's weights are undefined, or no R factor
  std::vector<long double> ex, ey;  // err_i, points 0..n-1 (0 where not checkable)
  std::vector<char> checked;        // 1 where the point is in the figure
  int32_t points = 0;               // n'
  long double rms = 0;
};

// The state must hold its R factor (a fitted, not a restored, handle) and
// the correction must be fitted to the state's residual field.  Throws
// std::bad_alloc.
CrossValidation cross_validate(const FitState& s, const Correction& c);

// The smallest rms among the available figures; a tie (figures within
// 1e-9 relative of each other: the same figure along other paths of
// rounding) goes to the earlier entry (order them from the simplest
// correction on).  -1 when none is available.
int32_t smallest_rms(const std::vector<const CrossValidation*>& figures);

}  // namespace vexfit
