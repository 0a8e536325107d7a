// Residuals at the control points and the accuracy figures.
#pragma once

#include "run/common_points.h"
#include "run/point_tables.h"
#include "run/report_channels.h"
#include "run/run_settings.h"

namespace tp {

// Writes the residual listing and the analysis to the protocol and sets
// monitor lines 8 to 13.
void AnalyseResiduals(const PointTables& tables, const RunSettings& settings, const Unknowns& unknowns,
                      ReportChannels& channels);

}  // namespace tp
