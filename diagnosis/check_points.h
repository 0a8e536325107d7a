// Check points: control points the surveyor switched off.  An excluded
// point is removed from the secondary list before matching (as if its line
// were deleted from xy2), so it is not fitted and is transformed as an
// ordinary point of xy1, with the Hausbrandt correction of the remaining
// control points.  Its known secondary coordinates are kept here; the
// discrepancy transformed-with-correction minus known is an accuracy
// figure independent of the fit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fit/fit_report.h"
#include "fit/run_settings.h"
#include "points/exclusions.h"
#include "points/point_tables.h"

namespace tp {

struct CheckPoint {
  PointName name;
  long double x2 = 0, y2 = 0;       // known, from xy2
  bool inPrimary = false;           // transformed (it is in xy1 too)
  long double dX = 0, dY = 0, d = 0;  // transformed (Xk, Yk) minus known
};

struct CheckPoints {
  std::vector<CheckPoint> points;    // in xy2 order
  std::vector<PointName> notFound;   // excluded names that xy2 does not hold
  long double mX = 0, mY = 0, m = 0;  // root mean squares over the points in xy1
  std::int32_t measured = 0;          // points with a discrepancy
};

// Removes the rows of the excluded names from the secondary table
// (compacting it, secondaryCount reduced) and keeps them as check points.
CheckPoints separateExcluded(PointTables& tables, const ExclusionList& excluded);

// After the fit: transforms each check point (found among the transform
// rows after the control points) and fills its discrepancy and the RMS.
void measureCheckPoints(CheckPoints& cps, const PointTables& tables, const SettledSettings& settings,
                        const FitResult& fit);

}  // namespace tp
