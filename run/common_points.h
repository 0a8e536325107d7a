// Matching of the points common to both lists, and the solvability check.
#pragma once

#include <cstdint>

#include "run/name_index.h"
#include "run/point_tables.h"
#include "run/report_channels.h"
#include "run/run_settings.h"

namespace tp {

// Builds the control points (secondary rows 1..n compacted in place,
// transform rows 1..n) and appends the other primary points; sets
// controlCount, secondaryCount and transformCount; writes the protocol line
// and monitor line 6.  Linear through the name index.
void MatchCommonPoints(PointTables& tables, ReportChannels& channels, NameIndex& index);

struct Unknowns {
  std::int32_t u = 0;  // number of unknowns
  std::int32_t r = 0;  // redundancy 2n - u
};

// Takes the model from the selected model button once more (degree 1 for
// the isometric model), computes u and r.  Returns false after writing
// the first defect (protocol, error panel, err.tra) when r < 0.
bool CheckSolvability(const PointTables& tables, RunSettings& settings, ReportChannels& channels, Unknowns& out);

// u for a model and degree.
std::int32_t unknownsFor(std::int32_t model, std::int32_t degree);

}  // namespace tp
