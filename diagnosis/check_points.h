// Check points: control points the surveyor switched off.  A switched-off
// candidate of the set (control_points.h) is not fitted and is transformed
// as an ordinary point of xy1, with the Hausbrandt correction of the
// remaining control points.  Its known secondary coordinates are compared
// with that result: the discrepancy known minus transformed-with-correction
// (the sign of the residuals, observed minus computed) is an accuracy
// figure independent of the fit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fit/fit_report.h"
#include "points/control_points.h"

namespace tp {

struct CheckPoint {
  PointName name;
  long double x2 = 0, y2 = 0;         // known, from xy2
  long double dX = 0, dY = 0, d = 0;  // known minus transformed (Xk, Yk)
};

struct CheckPoints {
  std::vector<CheckPoint> points;    // the switched-off candidates, in xy2 order
  // Excluded names that are no check point: in xy2 without a partner in
  // xy1, with an invalid coordinate text, not in xy2.
  std::vector<PointName> notInPrimary, invalid, notFound;
  long double mX = 0, mY = 0, m = 0;  // root mean squares over the points
  std::int32_t measured = 0;          // points with a discrepancy
};

// Transforms the switched-off candidates of the set through the fit (its
// handle; the fit of the set's used candidates) and fills their
// discrepancies and the RMS.  Many points at once on up to `threads`
// threads (0: as many as the machine has); every figure printed with
// `decimals` decimals (those of the results) or with those of the analysis
// has the text that the transformation of the single point gives.  Throws std::bad_alloc when the library has no memory.
CheckPoints measureCheckPoints(const ControlPointSet& set, const FitResult& fit, int decimals, int threads = 0);

}  // namespace tp
