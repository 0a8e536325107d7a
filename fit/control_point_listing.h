// The listing of the control points before the fit.
#pragma once

#include "points/point_tables.h"
#include "text/report.h"
#include "fit/run_settings.h"

namespace tp {

// Writes the rule, the heading, the two header lines and one line per
// control point: the name right-aligned in 16, then x1, y1, x2, y2, each
// after one blank in a field of 13 with the run's decimals.
void WriteControlPointListing(const PointTables& tables, const SettledSettings& settings, Report& channels);

}  // namespace tp
