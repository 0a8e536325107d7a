#include "results/correction_choice.h"

#include "vexfit_correction.h"

namespace tp {

bool parseCorrectionChoice(std::string_view text, CorrectionChoice& out) {
  static constexpr std::pair<std::string_view, CorrectionChoice> kNames[] = {
      {"none", CorrectionChoice::None},
      {"hausbrandt", CorrectionChoice::Hausbrandt},
      {"collocation", CorrectionChoice::Collocation},
      {"tps", CorrectionChoice::ThinPlateSpline},
      {"auto", CorrectionChoice::Automatic},
  };
  for (const auto& [name, choice] : kNames)
    if (text == name) {
      out = choice;
      return true;
    }
  return false;
}

std::int32_t correctionKind(CorrectionChoice choice) {
  switch (choice) {
    case CorrectionChoice::None: return VEXFIT_CORRECTION_NONE;
    case CorrectionChoice::Collocation: return VEXFIT_CORRECTION_COLLOCATION;
    case CorrectionChoice::ThinPlateSpline: return VEXFIT_CORRECTION_TPS;
    case CorrectionChoice::Hausbrandt:
    case CorrectionChoice::Automatic: break;
  }
  return VEXFIT_CORRECTION_HAUSBRANDT;
}

std::string correctionLabel(std::int32_t kind) {
  switch (kind) {
    case VEXFIT_CORRECTION_NONE: return "brak";
    case VEXFIT_CORRECTION_COLLOCATION: return "kolokacja";
    case VEXFIT_CORRECTION_TPS: return "TPS";
    default: return "Hausbrandt";
  }
}

std::string correctionGenitive(std::int32_t kind) {
  switch (kind) {
    case VEXFIT_CORRECTION_NONE: return "korekt";
    case VEXFIT_CORRECTION_COLLOCATION: return "korekt kolokacji";
    case VEXFIT_CORRECTION_TPS: return "korekt TPS";
    default: return "korekt Hausbrandta";
  }
}

}  // namespace tp
