// Matching of the points common to both lists, and the solvability check.
//
// The matching gives the result of the plain nested scan: for each
// secondary row i in order, the first primary row j whose name equals
// row i's name at that moment is taken (and named "*").  A primary name
// other than "*" is found through the index, with the rows of equal names
// chained in row order, so the first row not yet taken is the head of its
// chain; the primary rows named "*" at a moment are those read as "*"
// and those taken, so the first of them is the smaller of the first row
// read as "*" and the first row taken.  After screening neither list has
// repeated names or "*", and both rules reduce to "the one row of that
// name, if not taken".  The lookups read only the index and never the
// primary names, so all partners are found first and the rows copied
// after, which lets both passes fetch their rows ahead.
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

// u for a model and degree: conformal 2d + 2, general polynomial
// (d + 1)(d + 2), isometric 3.
std::int32_t unknownsFor(std::int32_t model, std::int32_t degree);

}  // namespace tp
