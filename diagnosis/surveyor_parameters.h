// The parameters of the conformal transformation of degree 1 (Helmert) and
// of the isometric one as surveyors read them: shifts, rotation, scale,
// each with its mean error.
//
// Model, in metres, with (x, y) the primary and (X, Y) the secondary
// coordinates (geodetic axes: x to the north, y to the east):
//   X = tX + m (cos(alpha) x - sin(alpha) y),
//   Y = tY + m (sin(alpha) x + cos(alpha) y),
// obtained from the fitted Z - Zo = c[0] + c[1] z, z = (x - xo, y - yo) *
// scale, c[1] = (a1, b1): m cos(alpha) = a1 scale, m sin(alpha) = b1 scale,
// tX = Xo + a0 - (A xo - B yo), tY = Yo + b0 - (B xo + A yo) with
// A = a1 scale, B = b1 scale.  The shifts are those of the origin of the
// primary system (x = y = 0); the mean errors of tX, tY therefore grow with
// the distance of that origin from the control points.
//
// Mean errors from the diagonal cofactors Q of the fit (unit weights,
// m0 the unit mean error).  About the centroids the design of degree 1 is
// orthogonal (sum z = 0), so a0, b0, a1, b1 are uncorrelated and
//   conformal: m_A = m_B = m0 sqrt(Q_a1) scale, m_m = m_A,
//              m_alpha = m_A / m (radians),
//              m_tX^2 = m0^2 Q_a0 + m_A^2 (xo^2 + yo^2) (= m_tY^2);
//   isometric: m = 1, the unknowns are the shift and alpha; Q_alpha =
//              (Q_a1 + Q_b1) scale^2 (the library stores Q_a1 =
//              (sin(alpha)/scale)^2 Q_alpha and Q_b1 with cos^2), and
//              m_tX^2 = m0^2 (Q_a0 + Q_alpha (sin(alpha) xo + cos(alpha) yo)^2),
//              m_tY^2 = m0^2 (Q_b0 + Q_alpha (cos(alpha) xo - sin(alpha) yo)^2).
// Angles in grads (400 to the circle) and degrees; scale also as
// (m - 1) 1e6 ppm.  (First-order propagation of the cofactors; see
// e.g. Ghilani, "Adjustment Computations", ch. 6 and 18.)
#pragma once

#include <cstdint>

#include "fit/fit_report.h"
#include "fit/run_settings.h"

namespace tp {

struct SurveyorParameters {
  bool available = false;  // conformal degree 1 or isometric, and m > 0
  bool hasScale = false;   // conformal
  long double tX = 0, tY = 0, mtX = 0, mtY = 0;      // metres
  long double rotationGrad = 0, mRotationGrad = 0;    // grads
  long double rotationDeg = 0, mRotationDeg = 0;      // degrees
  long double scale = 0, mScale = 0;                  // factor
  long double ppm = 0, mPpm = 0;
};

// From the run's FitResult (coefficients in report order, cofactors, sum
// of squares, centring) and the redundancy r.
SurveyorParameters computeSurveyorParameters(const FitResult& fit, const SettledSettings& settings, std::int32_t r);

}  // namespace tp
