#include "fit/parameter_figures.h"

#include <algorithm>
#include <cmath>

namespace tp {

ParameterFigures ComputeParameterFigures(const FitResult& fit, const SettledSettings& settings, std::int32_t r) {
  ParameterFigures f;
  f.m0 = r > 0 ? std::sqrt(std::fabs(fit.sumOfSquares) / static_cast<long double>(r)) : 0.0L;

  const bool polynomial = settings.model == kGeneralPolynomial;
  const std::int32_t d = settings.degree;
  const auto count = static_cast<std::int32_t>(std::min(fit.coefficients.size(), fit.cofactors.size()));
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
    c.value = fit.coefficients[static_cast<std::size_t>(k - 1)];
    const long double cofactor = fit.cofactors[static_cast<std::size_t>(k - 1)];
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

  if (!polynomial && d == 1 && count >= 4) {
    f.hasRotation = true;
    const long double a1 = f.coefficients[2].value, b1 = f.coefficients[3].value;
    RotationFigures& rot = f.rotation;
    const long double scale = fit.scale;
    rot.imageScale = scale * std::sqrt(a1 * a1 + b1 * b1);
    if (rot.imageScale != 0) {
      rot.cosAlpha = a1 * scale / rot.imageScale;
      rot.sinAlpha = b1 * scale / rot.imageScale;
    }
  }
  return f;
}

}  // namespace tp
