#include "fit/parameter_figures.h"

#include <cmath>

#include "fit/solvability.h"
#include "vexfit.h"

namespace tp {

ParameterFigures ComputeParameterFigures(const long double* fv, std::int32_t model, std::int32_t degree,
                                         std::int32_t u, std::int32_t r, long double scale) {
  ParameterFigures f;
  const long double sumOfSquares = fv[vexfit_position(VEXFIT_SUM_OF_SQUARES, u, 0)];
  f.m0 = r > 0 ? std::sqrt(std::fabs(sumOfSquares) / static_cast<long double>(r)) : 0.0L;

  const bool polynomial = model == kGeneralPolynomial;
  const std::int32_t d = model == kIsometric ? 1 : degree;
  // The isometric model reports the four coefficients of conformal degree 1.
  const std::int32_t count = unknownsFor(polynomial ? kGeneralPolynomial : kConformal, d);
  const std::int32_t half = count / 2;
  f.coefficients.resize(static_cast<std::size_t>(count));

  // The pairs (i, j) of one half of the polynomial coefficients.
  std::vector<std::int32_t> pi, pj;
  if (polynomial) {
    for (std::int32_t i = 0; i <= d; ++i)
      for (std::int32_t j = 0; j <= d - i; ++j) {
        pi.push_back(i);
        pj.push_back(j);
      }
  }

  for (std::int32_t k = 1; k <= count; ++k) {
    CoefficientFigure& c = f.coefficients[static_cast<std::size_t>(k - 1)];
    c.value = fv[vexfit_position(VEXFIT_COEFFICIENT, u, k)];
    const long double cofactor = fv[vexfit_position(VEXFIT_COFACTOR, u, k)];
    c.meanError = f.m0 * std::sqrt(std::fabs(cofactor) + 1e-20L);
    c.flagged = c.meanError > std::fabs(c.value);
    if (polynomial) {
      const std::int32_t p = (k - 1) % half;
      c.i = pi[static_cast<std::size_t>(p)];
      c.j = pj[static_cast<std::size_t>(p)];
      c.isB = k > half;
    } else {
      c.i = (k - 1) / 2;
      c.isB = (k - 1) % 2 == 1;
    }
  }

  if (!polynomial && d == 1) {
    f.hasRotation = true;
    const long double a1 = f.coefficients[2].value, b1 = f.coefficients[3].value;
    RotationFigures& rot = f.rotation;
    rot.imageScale = scale * std::sqrt(a1 * a1 + b1 * b1);
    if (rot.imageScale != 0) {
      rot.cosAlpha = a1 * scale / rot.imageScale;
      rot.sinAlpha = b1 * scale / rot.imageScale;
    }
  }
  return f;
}

}  // namespace tp
