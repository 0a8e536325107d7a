// How far the conversion alone (PROJ, points/coordinate_conversion.h) puts
// the control points from their known secondary coordinates: the
// discrepancy converted minus known of every candidate, before any fit.
// On an old network it is the realisation's departure from the
// mathematics of the systems, which the fit and the Hausbrandt correction
// then take out; beside the check points' discrepancies after the
// transformation it shows what the empirical step gained.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "points/control_points.h"

namespace tp {

struct ConversionDiscrepancy {
  PointName name;
  bool used = true;                   // a control point (false: a check point)
  long double dX = 0, dY = 0, d = 0;  // known (x2, y2) minus converted (x1, y1)
};

struct ConversionCheck {
  std::vector<ConversionDiscrepancy> points;  // the candidates in xy2 order
  // Root mean squares over the control points and over the check points.
  long double mX = 0, mY = 0, m = 0;
  long double checkMX = 0, checkMY = 0, checkM = 0;
  std::int32_t used = 0, checks = 0;
  long double largest = 0;  // the largest d of a control point
};

// Of the set's candidates, whose primary coordinates are the converted ones.
ConversionCheck conversionDiscrepancies(const ControlPointSet& set);

// The lines of the table (Windows-1250, without line ends): header, one
// line a candidate (check points marked), the root mean squares.
void appendConversionTable(std::vector<std::string>& lines, const ConversionCheck& check, int decimals);

}  // namespace tp
