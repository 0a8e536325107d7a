// The condition of a fit's design matrix and the control point that fixes
// most of the model by itself.  Internal C++ of the library.
//
// Model: A is the design matrix of the fit in its normalised unknowns
// (fit_state.h), A = Q R; its 2-norm condition number is
// kappa = sigma_max / sigma_min of R.  The singular values come from
// one-sided Jacobi rotations of the columns of R (Hestenes 1958; Demmel
// and Veselic, "Jacobi's method is more accurate than QR", SIAM J. Matrix
// Anal. Appl. 13, 1992) in long double, swept until no pair of columns
// has a cosine above 1e-18; each singular value then carries a relative
// error of a few units of 1e-19 times the condition of the column scaling,
// far below the two digits the analysis prints.  The weakest point is the
// one whose leverage block H_ii has the largest eigenvalue
// (diagnostics.h): near 1 the point alone fixes a direction of the model.
#pragma once

#include <cstdint>
#include <vector>

#include "fit_state.h"

namespace vexfit {

// sigma_max / sigma_min of the c x c upper triangular r (row-major);
// infinity when sigma_min is 0.
long double triangle_condition(const std::vector<long double>& r, int32_t c);

struct ConditionReport {
  long double condition = 0;
  int32_t weakest = -1;       // 0-based point, -1 for none
  long double leverage = 0;   // largest eigenvalue of its H_ii
};

// For a state with its R factor (columns > 0); the leverage blocks come
// from point_blocks(threads).  Throws std::bad_alloc.
ConditionReport condition_report(const FitState& s, int32_t threads);

}  // namespace vexfit
