#include "layout.h"

#include <algorithm>

#include "export.h"
#include "vexfit.h"

namespace vexfit {

int32_t coefficient_count(int32_t u) {
  if (u == isometric_unknowns) return 4;
  for (int32_t d = 1; d <= 9; ++d)
    if (u == conformal_unknowns(d) || u == polynomial_unknowns(d)) return u;
  return 0;
}

// Coefficient k >= 2 has its cofactor at (k - 1)(u + 2) - (k - 1)(k - 2)/2 + 1,
// the diagonal of a packed triangle; coefficient 1 at u + 4, which lies
// strictly between the cofactors of coefficients 2 (u + 3) and 3 (2u + 4)
// and above the last coefficient (element u + 2 at most), so it collides
// with nothing.
int32_t fit_position(int32_t what, int32_t u, int32_t k) {
  const int32_t count = coefficient_count(u);
  if (count == 0) return 0;
  switch (what) {
    case VEXFIT_SUM_OF_SQUARES:
      return 1;
    case VEXFIT_COEFFICIENT:
      return k >= 1 && k <= count ? k + 1 : 0;
    case VEXFIT_COFACTOR:
      if (k < 1 || k > count) return 0;
      if (k == 1) return u + 4;
      return (k - 1) * (u + 2) - (k - 1) * (k - 2) / 2 + 1;
    default:
      return 0;
  }
}

int32_t last_fit_position(int32_t u) {
  const int32_t count = coefficient_count(u);
  if (count == 0) return 0;
  return std::max(fit_position(VEXFIT_COFACTOR, u, count),
                  fit_position(VEXFIT_COFACTOR, u, 1));
}

}  // namespace vexfit

extern "C" VEXFIT_API int32_t vexfit_position(int32_t what, int32_t u,
                                              int32_t k) {
  return vexfit::fit_position(what, u, k);
}
