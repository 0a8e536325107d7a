// Placeholder until the fit report lands.
#include "fit/fit_report.h"
namespace tp {
bool FitAndReport(PointTables&, const RunSettings&, const Unknowns&, ReportChannels&, FitResult&) { return false; }
}  // namespace tp
