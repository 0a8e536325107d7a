// The covariance function of a residual field, for least-squares
// collocation (collocation.h): estimated from the residuals in distance
// bins and fitted by a Gaussian or an exponential model.
//
// Signal model (per coordinate; the two coordinates share it and are
// uncorrelated with each other): the residual of control point i is
// v_i = s(P_i) + n_i, with the signal s of covariance
//   C(d) = C0 exp(-(d / L)^2)   (Gaussian)   or   C(d) = C0 exp(-d / L)   (exponential),
// d the distance in metres, C0 in m^2, L in metres, and white noise n_i of
// variance sigma^2 (m^2).
//
// Empirical covariance (Moritz, "Advanced Physical Geodesy", 1980, Part B;
// the usual estimate of collocation practice): over every pair i < j,
//   c_ij = (vx_i vx_j + vy_i vy_j) / 2,
// averaged in bins of equal width up to half the diagonal of the bounding
// box of the positions (beyond that few pairs are independent): B bins,
// B = round(sqrt(pairs in range) / 2) clamped to 5..30, each with the mean
// distance and the mean product of its pairs; bins of fewer than 3 pairs
// are left out.  C(0) = sum (vx_i^2 + vy_i^2) / (2n).
//
// Fit: weighted least squares over the bins (weights: the pairs of a bin),
//   min_{C0, L} sum_b p_b (c_b - C0 f(d_b / L))^2,
// with C0 in closed form for every L (clamped to [0, C(0)]) and L by a
// grid of 64 values from a quarter of a bin width to eight times the range,
// refined by Brent's method (Boost.Math) between the grid neighbours of the
// best.  Noise variance sigma^2 = C(0) - C0, but at least 1e-6 C0: the
// exact Gaussian predictor (sigma^2 -> 0) is notoriously ill-conditioned
// (the eigenvalues of its matrix decay faster than any power), and with
// the floor the condition of C + sigma^2 I stays below 1 + 1e6 n.
// C0 = 0 (no positive correlation at any distance) leaves no signal: the
// collocation's correction is then 0 everywhere.
#pragma once

#include <cstdint>
#include <vector>

#include "correction_model.h"

namespace vexfit {

// Stable numbers (they are saved with a transformation).
enum class CovarianceFamily : int32_t { gaussian = 1, exponential = 2 };

// Relative floor of the noise variance, sigma^2 >= noise_floor * C0.
constexpr long double noise_floor = 1e-6L;

struct CovarianceModel {
  CovarianceFamily family = CovarianceFamily::gaussian;
  long double c0 = 0;      // signal variance C0, m^2
  long double length = 1;  // L, metres (> 0)
  long double noise = 0;   // sigma^2, m^2
  bool has_signal() const { return c0 > 0; }
  // C(d) of the signal (without the noise), d >= 0 in metres.
  long double signal(long double d) const;
  double signal(double d) const;
};

struct CovarianceBin {
  long double distance = 0;  // mean distance of the pairs, metres
  long double value = 0;     // mean c_ij, m^2
  int64_t pairs = 0;
};

struct EmpiricalCovariance {
  long double c00 = 0;   // C(0), m^2
  long double width = 0; // bin width, metres
  long double range = 0; // half the diagonal of the bounding box, metres
  std::vector<CovarianceBin> bins;
};

EmpiricalCovariance empirical_covariance(const ResidualField& f);

// The least-squares fit of the family to the bins, with its noise
// variance; a model without signal (C0 = 0) when there are no bins or no
// positive fit.  misfit (may be NULL) receives the weighted sum of squares.
CovarianceModel fit_covariance(const EmpiricalCovariance& e, CovarianceFamily family,
                               long double* misfit = nullptr);

}  // namespace vexfit
