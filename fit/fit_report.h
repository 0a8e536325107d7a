// Control-point listing, the fit through the transformation library and
// the parameter report.
#pragma once

#include <cstdint>

#include "fit/solvability.h"
#include "points/point_tables.h"
#include "text/report.h"
#include "fit/run_settings.h"

namespace tp {

// What the fit entry returns besides the columns vx, vy and fitVector of
// the point tables.
struct FitResult {
  long double scale = 0, xo = 0, yo = 0, Xo = 0, Yo = 0;
  std::int32_t status = 0;
};

// Lists the control points, fits the model (vexconf / vexpoly) and writes
// the parameter report and monitor line 7.  Returns false after writing
// the second defect when the fit reports status 1.
bool FitAndReport(PointTables& tables, const RunSettings& settings, const Unknowns& unknowns,
                  Report& channels, FitResult& result);

}  // namespace tp
