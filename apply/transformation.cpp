#include "apply/transformation.h"

#include <vector>

#include "apply/apply_error.h"
#include "vexfit2.h"

namespace tp {

// The library's handle, restored from the saved values without a new fit.
struct Transformation::Tables {
  vexfit_fit* handle = nullptr;
  ~Tables() { vexfit_fit_destroy(handle); }
};

Transformation::Transformation(const SavedFit& fit) : fit_(fit), tables_(std::make_unique<Tables>()) {
  const auto n = static_cast<std::int32_t>(fit.points.size());
  std::vector<long double> columns(6 * static_cast<std::size_t>(n));
  long double* x1 = columns.data();
  long double *y1 = x1 + n, *x2 = y1 + n, *y2 = x2 + n, *vx = y2 + n, *vy = vx + n;
  for (std::int32_t i = 0; i < n; ++i) {
    const SavedControlPoint& p = fit.points[static_cast<std::size_t>(i)];
    x1[i] = p.x1;
    y1[i] = p.y1;
    x2[i] = p.x2;
    y2[i] = p.y2;
    vx[i] = p.vx;
    vy[i] = p.vy;
  }
  constexpr std::ptrdiff_t s = sizeof(long double);
  const vexfit_status st = vexfit_fit_restore(
      fit.model, fit.degree, n, x1, s, y1, s, x2, s, y2, s, vx, s, vy, s, fit.scale, fit.xo, fit.yo, fit.Xo, fit.Yo,
      fit.coefficients.data(), fit.cofactors.data(), static_cast<int>(fit.coefficients.size()), fit.sumOfSquares,
      &tables_->handle);
  if (st != VEXFIT_OK)
    throw ApplyError(std::string("biblioteka nie przyjmuje zapisanej transformacji (") + vexfit_status_message(st) +
                         ")",
                     2);
}

Transformation::~Transformation() = default;

void Transformation::transform(std::size_t count, const long double* x, const long double* y, long double* X,
                               long double* Y, long double* dx, long double* dy, bool hausbrandt) const {
  constexpr std::ptrdiff_t s = sizeof(long double);
  // A point that is not finite gets NaN, which the callers check for; the
  // status says only that there was one.
  vexfit_transform(tables_->handle, count, x, s, y, s, X, s, Y, s, dx, s, dy, s,
                   hausbrandt ? VEXFIT_ADD_CORRECTION : VEXFIT_NO_CORRECTION);
}

}  // namespace tp
