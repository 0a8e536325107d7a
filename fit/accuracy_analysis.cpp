// Placeholder until the analysis lands.
#include "fit/accuracy_analysis.h"
namespace tp {
void AnalyseResiduals(const PointTables&, const RunSettings&, const Unknowns&, ReportChannels&) {}
}  // namespace tp
