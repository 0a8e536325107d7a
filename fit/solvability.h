// Whether the chosen model can be determined from the control points.
#pragma once

#include <cstdint>

#include "fit/run_settings.h"
#include "points/point_tables.h"
#include "text/report.h"

namespace tp {

struct Unknowns {
  std::int32_t u = 0;  // number of unknowns
  std::int32_t r = 0;  // redundancy 2n - u
};

// Computes u and r for the settled model and degree.  Returns false after
// writing the first defect (protocol, error panel, err.tra) when r < 0.
bool CheckSolvability(const PointTables& tables, const SettledSettings& settings, Report& channels, Unknowns& out);

// u for a model and degree, as the transformation library counts them
// (vexfit_unknowns; 0 for a model or degree it does not know).
std::int32_t unknownsFor(std::int32_t model, std::int32_t degree);

}  // namespace tp
