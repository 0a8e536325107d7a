// General polynomial model of degree d (1..9).
#pragma once

#include <cstdint>

#include <vector>

#include "control_points.h"
#include "fit_outcome.h"
#include "fit_state.h"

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

// The design row of one point: the monomials xi^i eta^j in pair order
// (h values), shared by the X and the Y equation.
// The powers xi^0..xi^d and eta^0..eta^d (d <= 9) by repeated
// multiplication, as every row of the monomial basis uses them.
inline void monomial_powers(int32_t d, long double xi, long double eta, long double* xp, long double* ep) {
  xp[0] = ep[0] = 1;
  for (int32_t k = 1; k <= d; ++k) {
    xp[k] = xp[k - 1] * xi;
    ep[k] = ep[k - 1] * eta;
  }
}

void polynomial_row(int32_t d, long double xi, long double eta, long double* row);

// Least-squares fit of X and Y with the one n x h design matrix of
// polynomial_row, factored once for both right-hand sides.  Fills
// coefficients, cofactors, R (h x h), residuals and their sum in `s`.
// Fails for a rank-deficient system (rank_test.h) or a value that is not
// finite.  Accuracy (tested): noise-free data at grid magnitudes (7.5e6 m)
// are reproduced within 1e-8 m for every degree 1..9; on noisy data the
// model values agree with GDAL's GCP polynomial transformer (degrees 1..3)
// within 1e-6 m.
FitOutcome fit_polynomial(FitState& s, const std::vector<long double>& perturbation, int32_t threads);

}  // namespace vexfit
