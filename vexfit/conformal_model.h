// Conformal model of degree d (1..9); the isometric model evaluates as
// degree 1.
#pragma once

#include <cstdint>
#include <vector>

#include "control_points.h"
#include "fit_outcome.h"
#include "fit_state.h"

namespace vexfit {

// Z - Zo = sum_{m=0..d} c[m] z^m in complex arithmetic, z = xi + i eta,
// xi = (x - xo) scale, eta = (y - yo) scale, c[m] = a[m] + i b[m] with
// coef = {a[0], b[0], a[1], b[1], ..., a[d], b[d]} (report order).
// Horner's scheme; the fit computes its residuals through this same function,
// so a control point evaluates to bit-identical (X, Y) in both places.
void conformal_value(int32_t d, const long double* coef, const Centring& c,
                     long double x, long double y, long double& X,
                     long double& Y);

// The two design rows of one point: X-row [Re z^m, -Im z^m] and Y-row
// [Im z^m, Re z^m] for the pair (a[m], b[m]), m = 0..d, in normalised xi, eta.
void conformal_rows(int32_t d, long double xi, long double eta, long double* xrow,
                    long double* yrow);

// Least-squares fit over both coordinates of the 2n x (2d + 2) real system
// of conformal_rows, by Householder QR.  Fills coefficients, cofactors, R,
// residuals and their sum in `s` (points and centring set).  Fails for a
// rank-deficient system (rank_test.h, with the perturbation bounds of
// `perturbation`) or a value that is not finite.  Accuracy (tested):
// noise-free data at grid magnitudes (7.5e6 m) are reproduced within
// 1e-8 m for every degree 1..9, and the coefficients agree with long double
// normal equations to 1e-9 of the largest coefficient on noisy data.
FitOutcome fit_conformal(FitState& s, const std::vector<long double>& perturbation, int32_t threads);

}  // namespace vexfit
