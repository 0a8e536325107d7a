// Matching of the points common to both lists.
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
//
// A pair whose primary or secondary row has an invalid coordinate text
// is not taken: the line " *** Punkt <name> z błędną współrzędną pominięty
// jako punkt dostosowania" goes to the protocol and err.tra (in secondary
// order, before the count of common points), the secondary row is
// dropped and the primary row stays a point to transform.
//
// Matching is done in two steps with the run's one set of control points
// between them (control_points.h): FindControlPoints pairs the lists,
// reads the tables and writes nothing; data snooping may switch more of
// its candidates off; BuildControlTables writes the tables and the lines
// from the set.  An excluded point is treated as if its line were deleted
// from xy2: it takes no primary row, its primary row is transformed as a
// point without a partner, and no line is written for it.
#pragma once

#include <cstdint>

#include "points/control_points.h"
#include "points/exclusions.h"
#include "points/name_index.h"
#include "points/point_tables.h"
#include "text/report.h"

namespace tp {

// The set of control points of the screened tables with the excluded
// names switched off.  Reads the tables, uses the index as scratch.
// Linear through the name index.
ControlPointSet FindControlPoints(const PointTables& tables, NameIndex& index, const ExclusionList& excluded);

// Builds the control points from the set (secondary rows 1..n compacted
// in place, transform rows 1..n: the set's used candidates) and appends
// the other primary points; sets controlCount, secondaryCount and
// transformCount; writes the lines of skipped pairs, the protocol line of
// the count and monitor line 6.  The set must come from FindControlPoints
// on these tables.
void BuildControlTables(PointTables& tables, const ControlPointSet& set, Report& channels);

// Both, without exclusions.
void MatchCommonPoints(PointTables& tables, Report& channels, NameIndex& index);

}  // namespace tp
