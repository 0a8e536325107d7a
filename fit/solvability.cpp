#include "fit/solvability.h"

#include "text/cp1250.h"
#include "vexfit2.h"

namespace tp {

std::int32_t unknownsFor(std::int32_t model, std::int32_t degree) { return vexfit_unknowns(model, degree); }

bool CheckSolvability(const PointTables& tables, const SettledSettings& settings, Report& channels, Unknowns& out) {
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
