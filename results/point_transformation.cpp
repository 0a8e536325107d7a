// Placeholder until the results stage lands.
#include "results/point_transformation.h"
namespace tp {
void TransformAndWrite(const PointTables&, const RunSettings&, const FitResult&, ReportChannels&, ResultFiles, int) {}
}  // namespace tp
