#include "fit_output.h"

#include <cmath>

#include "layout.h"
#include "vexfit.h"

namespace vexfit {

void store_coefficients(const FitOutput& out, int32_t u, int32_t count,
                        const long double* coef, const long double* cofactor) {
  for (int32_t k = 1; k <= count; ++k) {
    out.fit[fit_position(VEXFIT_COEFFICIENT, u, k)] = coef[k - 1];
    out.fit[fit_position(VEXFIT_COFACTOR, u, k)] = cofactor[k - 1];
  }
}

bool fit_vector_finite(const FitOutput& out, int32_t u) {
  const int32_t count = coefficient_count(u);
  if (!std::isfinite(out.fit[1])) return false;
  for (int32_t k = 1; k <= count; ++k) {
    if (!std::isfinite(out.fit[fit_position(VEXFIT_COEFFICIENT, u, k)]) ||
        !std::isfinite(out.fit[fit_position(VEXFIT_COFACTOR, u, k)]))
      return false;
  }
  return true;
}

}  // namespace vexfit
