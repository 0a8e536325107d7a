// Coordinate reference systems given by the user (EPSG codes, WKT, PROJ
// strings, anything GDAL's OGRSpatialReference::SetFromUserInput takes),
// inside the GDAL module.
#pragma once

#include <string>

class OGRSpatialReference;

namespace tp::ogr {

// Throws ApplyError (2) naming the option when GDAL does not take the
// definition.
void checkCrs(const std::string& definition, const char* option);

// A new spatial reference with the traditional GIS axis order (x east,
// y north, whatever the authority says); nullptr for an empty definition.
// Throws ApplyError (2) like checkCrs.  Release with ->Release().
OGRSpatialReference* makeCrs(const std::string& definition, const char* option);

}  // namespace tp::ogr
