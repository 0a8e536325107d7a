#include "no_correction.h"

#include <cmath>

namespace vexfit {

void NoCorrection::correct(std::size_t count, const long double* X, const long double* Y,
                           long double* dx, long double* dy) const {
  for (std::size_t k = 0; k < count; ++k) {
    // A NaN coordinate stays visible in its correction.
    const long double z = std::isnan(X[k]) || std::isnan(Y[k]) ? X[k] + Y[k] : 0.0L;
    dx[k] = dy[k] = z;
  }
}

bool NoCorrection::leave_one_out(int32_t columns, const long double*, long double* z) const {
  const std::size_t total = static_cast<std::size_t>(n_) * static_cast<std::size_t>(columns);
  for (std::size_t k = 0; k < total; ++k) z[k] = 0;
  return true;
}

}  // namespace vexfit
