#include "hausbrandt_correction.h"

#include <cmath>

#include "correction_batch.h"
#include "hausbrandt.h"

namespace vexfit {

HausbrandtCorrection::HausbrandtCorrection(const ControlResiduals& cr, bool fast_sums)
    : n_(cr.n) {
  const std::size_t size = static_cast<std::size_t>(n_) + 1;
  x2_.assign(cr.x2, cr.x2 + size);
  y2_.assign(cr.y2, cr.y2 + size);
  vx_.assign(cr.vx, cr.vx + size);
  vy_.assign(cr.vy, cr.vy + size);
  index_ = std::make_unique<const ControlIndex>(tables());
  if (fast_sums) kernel_ = correction_sums_kernel(SumsChoice::best);
}

HausbrandtCorrection::~HausbrandtCorrection() = default;

void HausbrandtCorrection::correct(std::size_t count, const long double* X, const long double* Y,
                                   long double* dx, long double* dy) const {
  const ControlResiduals cr = tables();
  if (kernel_ != nullptr) {
    correct_batch(cr, *index_, count, X, Y, dx, dy, kernel_);
    return;
  }
  for (std::size_t k = 0; k < count; ++k) hausbrandt(cr, index_.get(), X[k], Y[k], dx[k], dy[k]);
}

bool HausbrandtCorrection::leave_one_out(int32_t columns, const long double* y,
                                         long double* z) const {
  if (n_ < 2) return false;  // no other point to predict from
  const std::size_t n = static_cast<std::size_t>(n_);
  const long double t = index_->tolerance();
  // Positions relative to the first one, in double: the weights of a
  // cross-validation figure need no more (relative error about 1e-16).
  std::vector<double> px(n), py(n), w(n), yd(n * static_cast<std::size_t>(columns));
  for (std::size_t i = 0; i < n; ++i) {
    px[i] = static_cast<double>((x2_[i + 1] - vx_[i + 1]) - (x2_[1] - vx_[1]));
    py[i] = static_cast<double>((y2_[i + 1] - vy_[i + 1]) - (y2_[1] - vy_[1]));
  }
  for (std::size_t k = 0; k < yd.size(); ++k) yd[k] = static_cast<double>(y[k]);
  const double t2 = static_cast<double>(t * t);
  for (std::size_t i = 0; i < n; ++i) {
    // Weights of the other points; where some coincide with P_i only those
    // count, with equal weights.
    double sum = 0;
    bool coincident = false;
    for (std::size_t j = 0; j < n; ++j) {
      const double ex = px[i] - px[j], ey = py[i] - py[j];
      const double d2 = ex * ex + ey * ey;
      coincident = coincident || (j != i && d2 <= t2);
      w[j] = j == i ? 0.0 : 1.0 / d2;
    }
    if (coincident) {
      for (std::size_t j = 0; j < n; ++j) {
        const double ex = px[i] - px[j], ey = py[i] - py[j];
        w[j] = j != i && ex * ex + ey * ey <= t2 ? 1.0 : 0.0;
      }
    }
    for (std::size_t j = 0; j < n; ++j) sum += w[j];
    if (!(sum > 0 && std::isfinite(sum))) {
      // Every weight underflowed: the plain mean, the limit.
      for (std::size_t j = 0; j < n; ++j) w[j] = j == i ? 0.0 : 1.0;
      sum = static_cast<double>(n - 1);
    }
    for (int32_t c = 0; c < columns; ++c) {
      const double* yc = yd.data() + static_cast<std::size_t>(c) * n;
      double s = 0;
      for (std::size_t j = 0; j < n; ++j) s += w[j] * yc[j];
      z[i + static_cast<std::size_t>(c) * n] = static_cast<long double>(s / sum);
    }
  }
  return true;
}

}  // namespace vexfit
