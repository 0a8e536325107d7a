// The figures of the parameter report, computed from the fit's
// coefficients, cofactors and sum of squares.
#pragma once

#include <cstdint>
#include <vector>

#include "fit/fit_report.h"
#include "fit/run_settings.h"

namespace tp {

struct CoefficientFigure {
  long double value = 0;
  long double meanError = 0;
  bool flagged = false;  // the mean error is greater than |value| (" ~0 ")
  std::int32_t i = 0, j = 0;  // conformal: i of a[i] / b[i]; polynomial: the pair (i, j)
  bool isB = false;           // a b coefficient
};

struct RotationFigures {
  long double imageScale = 0;  // s = scale * |c[1]|
  long double cosAlpha = 0;    // a[1] * scale / s, 0 when s is 0
  long double sinAlpha = 0;    // b[1] * scale / s, 0 when s is 0
};

struct ParameterFigures {
  long double m0 = 0;
  std::vector<CoefficientFigure> coefficients;  // in report order, k = 1..
  bool hasRotation = false;                     // degree 1 of the conformal or isometric model
  RotationFigures rotation;
};

// Unit mean error m0 = sqrt(|sum of squares| / r) (0 when r <= 0); for
// coefficient k its value, its mean error m0 * sqrt(|cofactor| + 1e-20)
// and its flag; for degree 1 of the conformal and the isometric model the
// rotation components.  One figure per coefficient of the fit (four for
// the isometric model, which reports a[0], b[0], a[1], b[1]).  r the
// redundancy.
ParameterFigures ComputeParameterFigures(const FitResult& fit, const SettledSettings& settings, std::int32_t r);

}  // namespace tp
