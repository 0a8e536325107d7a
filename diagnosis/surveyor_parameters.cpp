#include "diagnosis/surveyor_parameters.h"

#include <cmath>
#include <numbers>

namespace tp {

SurveyorParameters computeSurveyorParameters(const FitResult& fit, const SettledSettings& settings, std::int32_t r) {
  SurveyorParameters p;
  const bool isometric = settings.model == kIsometric;
  if (!(isometric || (settings.model == kConformal && settings.degree == 1))) return p;
  if (fit.coefficients.size() < 4 || fit.cofactors.size() < 4) return p;
  auto coef = [&](int k) { return fit.coefficients[static_cast<std::size_t>(k - 1)]; };
  auto cof = [&](int k) { return std::fabs(fit.cofactors[static_cast<std::size_t>(k - 1)]); };
  const long double m0 = r > 0 ? std::sqrt(std::fabs(fit.sumOfSquares) / r) : 0;
  const long double a0 = coef(1), b0 = coef(2), A = coef(3) * fit.scale, B = coef(4) * fit.scale;
  const long double m = std::hypot(A, B);
  if (!(m > 0) || !std::isfinite(m)) return p;
  const long double alpha = std::atan2(B, A);
  const long double ca = A / m, sa = B / m;
  p.available = true;
  p.hasScale = !isometric;
  p.tX = fit.Xo + a0 - (A * fit.xo - B * fit.yo);
  p.tY = fit.Yo + b0 - (B * fit.xo + A * fit.yo);
  long double mAlpha;
  if (isometric) {
    const long double qAlpha = (cof(3) + cof(4)) * fit.scale * fit.scale;
    const long double gx = sa * fit.xo + ca * fit.yo, gy = ca * fit.xo - sa * fit.yo;
    p.mtX = m0 * std::sqrt(cof(1) + qAlpha * gx * gx);
    p.mtY = m0 * std::sqrt(cof(2) + qAlpha * gy * gy);
    mAlpha = m0 * std::sqrt(qAlpha);
  } else {
    const long double mA = m0 * std::sqrt(cof(3)) * fit.scale;
    const long double lever2 = fit.xo * fit.xo + fit.yo * fit.yo;
    p.mtX = std::sqrt(m0 * m0 * cof(1) + mA * mA * lever2);
    p.mtY = std::sqrt(m0 * m0 * cof(2) + mA * mA * lever2);
    mAlpha = mA / m;
    p.scale = m;
    p.mScale = mA;
    p.ppm = (m - 1) * 1e6L;
    p.mPpm = mA * 1e6L;
  }
  const long double toGrad = 200 / std::numbers::pi_v<long double>, toDeg = 180 / std::numbers::pi_v<long double>;
  p.rotationGrad = alpha * toGrad;
  p.mRotationGrad = mAlpha * toGrad;
  p.rotationDeg = alpha * toDeg;
  p.mRotationDeg = mAlpha * toDeg;
  return p;
}

}  // namespace tp
