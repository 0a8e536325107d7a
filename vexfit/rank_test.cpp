#include "rank_test.h"

#include <cmath>

namespace vexfit {

FitOutcome check_rank(const StreamingQR& qr, const std::vector<long double>& perturbation) {
  if (!qr.finite()) return FitOutcome::failure(VEXFIT_E_NOT_FINITE);
  for (int j = 0; j < qr.columns(); ++j) {
    long double bound = relative_floor * qr.column_norm(j);
    if (j < static_cast<int>(perturbation.size())) bound = std::fmax(bound, perturbation[j]);
    const long double pivot = qr.pivot(j);
    if (!(pivot > bound)) return FitOutcome::defect(j + 1, pivot, bound);
  }
  return {};
}

}  // namespace vexfit
