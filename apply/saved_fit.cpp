#include "apply/saved_fit.h"

#include "vexfit2.h"

namespace tp {

std::int32_t savedUnknowns(std::int32_t model, std::int32_t degree) { return vexfit_unknowns(model, degree); }

std::int32_t savedCoefficientCount(std::int32_t model, std::int32_t degree) {
  return vexfit_coefficient_count(model, degree);
}

}  // namespace tp
