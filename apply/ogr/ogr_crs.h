// Coordinate reference systems inside the GDAL module: those the user
// gives (EPSG codes, WKT, PROJ strings, anything GDAL's
// OGRSpatialReference::SetFromUserInput takes), those a layer says it is
// in, their comparison, their areas of use and the reprojections between
// them (PROJ, through OGRCoordinateTransformation).  Every spatial
// reference here has the traditional GIS axis order (x east, y north,
// longitude before latitude), whatever the authority says.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <ogr_spatialref.h>

namespace tp::ogr {

struct SrsRelease {
  void operator()(OGRSpatialReference* s) const {
    if (s) s->Release();
  }
};
using SrsPtr = std::unique_ptr<OGRSpatialReference, SrsRelease>;
using ReprojectionPtr = std::unique_ptr<OGRCoordinateTransformation>;

// A rectangle in a system's coordinates, GDAL order.
struct Bounds {
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  bool contains(double x, double y) const { return x >= minX && x <= maxX && y >= minY && y <= maxY; }
};

// Throws ApplyError (2) naming the option when GDAL does not take the
// definition.
void checkCrs(const std::string& definition, const char* option);

// A new spatial reference; nullptr for an empty definition.  Throws
// ApplyError (2) like checkCrs.
SrsPtr makeCrs(const std::string& definition, const char* option);

// A copy of a layer's system with the module's axis order; nullptr when
// the layer has none, or only a local system, or GeoPackage's "Undefined
// geographic/Cartesian SRS" of a layer created without one.
SrsPtr layerCrs(const OGRSpatialReference* s);

// "EPSG:2177 (ETRF2000-PL / CS2000/18)", or the system's name.
std::string crsLabel(const OGRSpatialReference& s);

// The same system, whatever the axis order and the way it is written.
bool sameCrs(const OGRSpatialReference& a, const OGRSpatialReference& b);

// The system's area of use (from its authority's database) as a rectangle
// in its own coordinates: the longitude and latitude box reprojected with
// its edges densified; nothing when the system names no area.
std::optional<Bounds> areaOfUse(const OGRSpatialReference& s);

// The reprojection from one system to the other; throws ApplyError (2)
// with `what` when PROJ finds none.
ReprojectionPtr makeReprojection(const OGRSpatialReference& from, const OGRSpatialReference& to, const std::string& what);

}  // namespace tp::ogr
