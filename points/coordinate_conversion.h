// The conversion of the primary coordinates into the secondary system
// before matching (--s_srs A --t_srs B): every valid point of xy1 is
// converted from A to B by one pinned coordinate operation, and the fit
// is then the empirical correction on the converted coordinates.  The
// operation itself (PROJ) lives in a module of the apply layer
// (apply/crs_conversion.h); the run and its stages see it through the
// interface here.
//
// Axes: the program's own, x to the north and y to the east, in metres
// (or the unit of the systems), whatever order the systems' authority
// gives their axes in; the operation swaps where it must.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "points/point_tables.h"
#include "text/report.h"

namespace tp {

// What identifies the operation, as the run records it (Analiza.tra, the
// saved transformation, the report) and as an application of the saved
// transformation restores it.
struct ConversionRecord {
  bool recorded = false;               // a conversion took place
  std::string source, target;          // the systems as given (--s_srs, --t_srs)
  std::string sourceName, targetName;  // "EPSG:2173 (Pulkovo 1942(58) / Poland zone III)"
  std::string operation;               // PROJ's name of the operation
  std::string pipeline;                // the pinned operation as a one-line PROJ string
  double accuracy = -1;                // metres, as PROJ states it; negative: not stated
  bool ballpark = false;               // no transformation between the datums was known
  // The system's first axis is the east (easting, northing order): the
  // program's (north, east) are swapped on the way in or out.
  bool swapSource = false, swapTarget = false;
  std::string projVersion;             // of the PROJ that chose the operation, "9.1.1"
};

class CoordinateConversion {
 public:
  virtual ~CoordinateConversion() = default;
  virtual const ConversionRecord& record() const = 0;
  // Converts the points (x[i], y[i]), i < count, into (X[i], Y[i]); an
  // output may be its input array.  A point the operation cannot convert
  // (outside its domain, not finite) gets NaN in both.  Safe to call from
  // several threads at once.  Returns false, with the outputs unspecified,
  // when the operation could not be run at all (no memory for it).
  virtual bool convert(std::size_t count, const long double* x, const long double* y, long double* X,
                       long double* Y) const noexcept = 0;
};

// The mean of the valid primary coordinates of rows 1..count (the point at
// which the operation is chosen); false when there is none.
bool primaryCentroid(const PointTable& primary, std::int32_t count, long double& x, long double& y);

// Converts rows 1..count of the primary table in place.  A valid row the
// operation cannot convert is marked invalid in both coordinates (so it is
// never a control point and its results carry no figures), and the line
// " *** Punkt NR: współrzędnych nie przeliczono (PROJ)" goes to the
// protocol and err.tra with the error panel shown.  Returns the number of
// such rows.  Throws std::bad_alloc when the operation could not be run.
std::int32_t ConvertPrimaryCoordinates(PointTable& primary, std::int32_t count, const CoordinateConversion& conversion,
                                       Report& channels);

// The protocol's line that says the primary coordinates are converted
// ones (Windows-1250, without its end).
std::string conversionProtocolLine(const std::string& source, const std::string& target);

}  // namespace tp
