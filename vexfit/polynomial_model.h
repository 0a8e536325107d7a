// General polynomial model of degree d (1..9).
#pragma once

#include <cstdint>

#include "control_points.h"

namespace vexfit {

// Number of pairs (i, j), i + j <= d: h = (d + 1)(d + 2) / 2.
constexpr int32_t polynomial_terms(int32_t d) { return (d + 1) * (d + 2) / 2; }

// X - Xo = sum a[i,j] xi^i eta^j, Y - Yo = sum b[i,j] xi^i eta^j over
// i + j <= d, xi = (x - xo) scale, eta = (y - yo) scale.  coef holds the h
// coefficients a[i,j] and then the h coefficients b[i,j], each in the pair
// order i = 0..d and within i, j = 0..d - i.  Nested Horner scheme (in eta
// inside, in xi outside); the fit computes its residuals through this same
// function.
void polynomial_value(int32_t d, const long double* coef, const Centring& c,
                      long double x, long double y, long double& X,
                      long double& Y);

// Least-squares fit of X and Y with the one n x h design matrix of the
// monomials xi^i eta^j, factored once for both right-hand sides.  Writes
// coefficients, residuals, sum of squares and cofactors into `out`.
// Returns false for a rank-deficient system or a value that is not finite.
// Accuracy (tested): noise-free data at grid magnitudes (7.5e6 m) are
// reproduced within 1e-8 m for every degree 1..9; on noisy data the model
// values agree with GDAL's GCP polynomial transformer (degrees 1..3) within
// 1e-6 m.
bool fit_polynomial(int32_t d, const ControlPoints& cp, const Centring& c,
                    const FitOutput& out);

}  // namespace vexfit
