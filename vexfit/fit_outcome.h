// The result of a fit attempt as the C entries report it.
#pragma once

#include "vexfit2.h"

namespace vexfit {

struct FitOutcome {
  vexfit_status status = VEXFIT_OK;
  int column = -1;          // rank defect: unknown k (from 1), 0 for coincident points
  long double pivot = 0, bound = 0;

  bool ok() const { return status == VEXFIT_OK; }
  static FitOutcome failure(vexfit_status s) { return {s, -1, 0, 0}; }
  static FitOutcome defect(int column, long double pivot, long double bound) {
    return {VEXFIT_E_RANK_DEFECT, column, pivot, bound};
  }
};

}  // namespace vexfit
