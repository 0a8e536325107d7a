// The saved transformation of a run, taken from its tables once the fit
// and the results stage are done.
#pragma once

#include "apply/saved_fit.h"
#include "fit/fit_report.h"
#include "fit/run_settings.h"
#include "fit/solvability.h"
#include "points/control_points.h"

namespace tp {

// Model, degree, decimals, centring, coefficients with cofactors and mean
// errors (as the parameter report computes them), sum of squares, m0 and
// the control points the fit was made on (rows 1..n, with the residuals
// vx, vy).  The texts (program, date, digests, CRS) are left to the caller.
SavedFit recordFit(const ControlColumns& points, const long double* vx, const long double* vy,
                   const SettledSettings& settings, const FitResult& fit, const Unknowns& unknowns);

}  // namespace tp
