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

}  // namespace tp
