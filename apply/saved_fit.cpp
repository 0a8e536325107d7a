#include "apply/saved_fit.h"

namespace tp {

std::int32_t savedUnknowns(std::int32_t model, std::int32_t degree) {
  if (model == 3) return 3;
  if (degree < 1 || degree > 9) return 0;
  if (model == 1) return 2 * degree + 2;
  if (model == 2) return (degree + 1) * (degree + 2);
  return 0;
}

std::int32_t savedCoefficientCount(std::int32_t model, std::int32_t degree) {
  return model == 3 ? 4 : savedUnknowns(model, degree);
}

}  // namespace tp
