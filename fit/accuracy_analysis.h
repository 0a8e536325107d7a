// Residuals at the control points and the accuracy figures.
#pragma once

#include "fit/solvability.h"
#include "points/point_tables.h"
#include "text/report.h"
#include "fit/run_settings.h"

namespace tp {

// Writes the residual listing and the analysis to the protocol and sets
// monitor lines 8 to 13.
void AnalyseResiduals(const PointTables& tables, const SettledSettings& settings, const Unknowns& unknowns,
                      Report& channels);

}  // namespace tp
