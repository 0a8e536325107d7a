#include "fit/solvability.h"

#include "text/cp1250.h"
#include "vexfit2.h"

namespace tp {

std::int32_t unknownsFor(std::int32_t model, std::int32_t degree) { return vexfit_unknowns(model, degree); }

bool CheckSolvability(const PointTables& tables, RunSettings& settings, Report& channels, Unknowns& out) {
  // The model buttons in the order the main window tests them.
  switch (channels.selectedModel()) {
    case kGeneralPolynomial: settings.model = kGeneralPolynomial; break;
    case kConformal: settings.model = kConformal; break;
    case kIsometric:
      settings.model = kIsometric;
      settings.degree = 1;
      break;
    default: break;  // no button checked: the model stays
  }
  out.u = unknownsFor(settings.model, settings.degree);
  out.r = 2 * tables.controlCount - out.u;
  if (out.r >= 0) return true;
  static const Cp1250Text kDefect("*** Defekt układu dla określonego modelu i stopnia transformacji");
  channels.protocolLine(kDefect);
  channels.showErrorPanel();
  channels.errLogLine(kDefect);
  return false;
}

}  // namespace tp
