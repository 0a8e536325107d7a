#include "fit/run_settings.h"

namespace tp {

SettledSettings settleSettings(const RunSettings& chosen, std::int32_t checkedModel) {
  SettledSettings s;
  s.model = checkedModel >= kConformal && checkedModel <= kIsometric ? checkedModel : chosen.model;
  s.degree = s.model == kIsometric ? 1 : chosen.degree;
  s.decimals = chosen.decimals;
  s.chosenDegree = chosen.degree;
  return s;
}

}  // namespace tp
