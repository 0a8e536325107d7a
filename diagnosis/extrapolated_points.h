// The points a run transforms outside the area of its control points
// (points/control_area.h): the other points of xy1 and the switched-off
// candidates, against the convex hull of the used control points in the
// primary system widened by a margin.  There the model and the correction
// rest on no control point around the point: the result is an
// extrapolation whose error grows with the distance.  Analiza.tra lists
// them and the run warns of them; the specified files do not change.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "points/point_name.h"
#include "points/point_tables.h"

namespace tp {

struct ExtrapolatedPoint {
  PointName name;
  long double distance = 0;  // from the hull itself, metres
};

struct Extrapolation {
  bool counted = false;        // false: no control point, nothing counted
  long double margin = 0;      // of the area, metres
  std::uint64_t transformed = 0;  // points counted (valid rows after the control points)
  std::uint64_t outside = 0;
  long double farthest = 0;    // the largest distance from the hull, metres
  std::vector<ExtrapolatedPoint> listed;  // the first kListedExtrapolated, in the order of xy1
};

inline constexpr std::size_t kListedExtrapolated = 200;

// Counts the valid transform rows after the control points (rows
// controlCount+1..transformCount of t) outside the area of rows
// 1..controlCount widened by margin (negative: the default margin, 5 % of
// the control points' diameter).
Extrapolation findExtrapolatedPoints(const PointTables& t, long double margin);

// The section of Analiza.tra: Windows-1250 lines, each ended by CR LF,
// figures with the given decimals.
std::string extrapolationSection(const Extrapolation& e, int decimals);

// The warning of the run (UTF-8), empty when no point is outside.
std::string extrapolationWarning(const Extrapolation& e);

}  // namespace tp
