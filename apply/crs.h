// Coordinate reference systems given by the user (EPSG codes, WKT, PROJ
// strings, anything GDAL's OGRSpatialReference::SetFromUserInput takes).
// The check runs in the GDAL module (geodata_module.h), loaded on the
// first call.
#pragma once

#include <string>

namespace tp {

// Throws ApplyError (2) naming the option when GDAL does not take the
// definition, ApplyError (3) when the GDAL module cannot be loaded.  An
// empty definition is accepted without loading anything.
void checkCrs(const std::string& definition, const char* option);

// A system's area of use (from its authority's database) as a rectangle in
// the system's own coordinates, in the surveyors' axes: x north, y east.
struct CrsArea {
  bool known = false;  // false: the system names no area, or none was given
  long double minX = 0, maxX = 0, minY = 0, maxY = 0;
  bool contains(long double x, long double y) const { return x >= minX && x <= maxX && y >= minY && y <= maxY; }
};

// The area of the definition's system; nothing known for an empty
// definition (without loading GDAL) or a system without an area.  Throws
// like checkCrs.
CrsArea crsArea(const std::string& definition, const char* option);

}  // namespace tp
