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
  std::vector<long double> w(n);
  for (std::size_t i = 0; i < n; ++i) {
    const long double xi = x2_[i + 1] - vx_[i + 1], yi = y2_[i + 1] - vy_[i + 1];
    // Weights of the other points; where some coincide with P_i only those
    // count, with equal weights.
    bool coincident = false;
    long double sum = 0;
    for (std::size_t j = 0; j < n; ++j) {
      w[j] = 0;
      if (j == i) continue;
      const long double ex = xi - (x2_[j + 1] - vx_[j + 1]), ey = yi - (y2_[j + 1] - vy_[j + 1]);
      const long double d2 = ex * ex + ey * ey;
      if (d2 <= t * t) {
        if (!coincident) {
          for (std::size_t l = 0; l < j; ++l) w[l] = 0;
          coincident = true;
          sum = 0;
        }
        w[j] = 1;
        sum += 1;
      } else if (!coincident) {
        w[j] = 1 / d2;
        sum += w[j];
      }
    }
    if (!(sum > 0 && std::isfinite(sum))) {
      // Every weight underflowed: the plain mean, the limit.
      sum = 0;
      for (std::size_t j = 0; j < n; ++j) {
        w[j] = j == i ? 0 : 1;
        sum += w[j];
      }
    }
    for (int32_t c = 0; c < columns; ++c) {
      const long double* yc = y + static_cast<std::size_t>(c) * n;
      long double s = 0;
      for (std::size_t j = 0; j < n; ++j) s += w[j] * yc[j];
      z[i + static_cast<std::size_t>(c) * n] = s / sum;
    }
  }
  return true;
}

}  // namespace vexfit
