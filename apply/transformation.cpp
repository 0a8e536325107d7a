#include "apply/transformation.h"

#include <vector>

#include "apply/apply_error.h"
#include "vexfit.h"

namespace tp {

// The run's table layout rebuilt from the saved values (rows 1..n, the fit
// vector as vexfit_position lays it out), for the per-point entries.
struct Transformation::Tables {
  std::vector<long double> x2, y2, vx, vy, fv;
  std::int32_t n = 0, degree = 1, high = 0, fvHigh = 0;
  bool polynomial = false;
};

Transformation::Transformation(const SavedFit& fit) : fit_(fit), tables_(std::make_unique<Tables>()) {
  Tables& t = *tables_;
  t.n = static_cast<std::int32_t>(fit.points.size());
  t.high = t.n;
  t.degree = fit.model == 3 ? 1 : fit.degree;
  t.polynomial = fit.model == 2;
  t.x2.assign(t.n + 1, 0);
  t.y2 = t.x2;
  t.vx = t.x2;
  t.vy = t.x2;
  for (std::int32_t i = 1; i <= t.n; ++i) {
    const SavedControlPoint& p = fit.points[static_cast<std::size_t>(i - 1)];
    t.x2[i] = p.x2;
    t.y2[i] = p.y2;
    t.vx[i] = p.vx;
    t.vy[i] = p.vy;
  }
  const std::int32_t u = fit.unknowns, count = static_cast<std::int32_t>(fit.coefficients.size());
  std::int32_t last = vexfit_position(VEXFIT_SUM_OF_SQUARES, u, 0);
  for (std::int32_t k = 1; k <= count; ++k) {
    last = std::max(last, vexfit_position(VEXFIT_COEFFICIENT, u, k));
    last = std::max(last, vexfit_position(VEXFIT_COFACTOR, u, k));
  }
  if (last <= 0 || count != savedCoefficientCount(fit.model, fit.degree))
    throw ApplyError("biblioteka nie przyjmuje zapisanego modelu", 2);
  t.fvHigh = last;
  t.fv.assign(static_cast<std::size_t>(last) + 1, 0);
  // Element 0 stays 0: these tables come from no fit of this process.
  t.fv[vexfit_position(VEXFIT_SUM_OF_SQUARES, u, 0)] = fit.sumOfSquares;
  for (std::int32_t k = 1; k <= count; ++k) {
    t.fv[vexfit_position(VEXFIT_COFACTOR, u, k)] = fit.cofactors[k - 1];
    t.fv[vexfit_position(VEXFIT_COEFFICIENT, u, k)] = fit.coefficients[k - 1];
  }
}

Transformation::~Transformation() = default;

void Transformation::transform(std::size_t count, const long double* x, const long double* y, long double* X,
                               long double* Y, long double* dx, long double* dy, bool hausbrandt) const {
  const Tables& t = *tables_;
  const auto entry = t.polynomial ? vexpolypt : vexconfpt;
  for (std::size_t i = 0; i < count; ++i) {
    long double mx, my, kx, ky, cx, cy;
    entry(&x[i], &y[i], &mx, &my, &kx, &ky, &t.n, &t.degree, &fit_.scale, &fit_.xo, &fit_.yo, &fit_.Xo, &fit_.Yo,
          t.x2.data(), &t.high, t.y2.data(), &t.high, t.vx.data(), &t.high, t.vy.data(), &t.high, t.fv.data(),
          &t.fvHigh, &cx, &cy);
    X[i] = hausbrandt ? kx : mx;
    Y[i] = hausbrandt ? ky : my;
    if (dx) dx[i] = hausbrandt ? cx : 0;
    if (dy) dy[i] = hausbrandt ? cy : 0;
  }
}

}  // namespace tp
