#include "apply/ogr/ogr_crs.h"

#include <string_view>

#include "apply/apply_error.h"
#include "apply/ogr/gdal_messages.h"

namespace tp::ogr {

SrsPtr makeCrs(const std::string& definition, const char* option) {
  if (definition.empty()) return nullptr;
  // PROJ's own words ("crs not found") stay inside: the message below says it.
  GdalMessageLog quiet;
  SrsPtr srs(new OGRSpatialReference());
  srs->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  if (srs->SetFromUserInput(definition.c_str()) != OGRERR_NONE)
    throw ApplyError(std::string("nieznany układ odniesienia ") + option + " \"" + definition +
                         "\" (ani kod EPSG, ani definicja, którą zna PROJ)",
                     2);
  return srs;
}

void checkCrs(const std::string& definition, const char* option) { makeCrs(definition, option); }

SrsPtr layerCrs(const OGRSpatialReference* s) {
  if (!s || s->IsLocal() || s->IsEmpty()) return nullptr;
  if (std::string_view(s->GetName() ? s->GetName() : "").starts_with("Undefined")) return nullptr;
  SrsPtr copy(s->Clone());
  copy->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  return copy;
}

std::string crsLabel(const OGRSpatialReference& s) {
  const char* authority = s.GetAuthorityName(nullptr);
  const char* code = s.GetAuthorityCode(nullptr);
  const char* name = s.GetName();
  std::string label;
  if (authority && code) label = std::string(authority) + ":" + code;
  if (name && *name) label += label.empty() ? std::string(name) : " (" + std::string(name) + ")";
  return label.empty() ? "układ bez nazwy" : label;
}

bool sameCrs(const OGRSpatialReference& a, const OGRSpatialReference& b) {
  const char* const options[] = {"IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES",
                                 "CRITERION=EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS", nullptr};
  return a.IsSame(&b, options);
}

std::optional<Bounds> areaOfUse(const OGRSpatialReference& s) {
  GdalMessageLog quiet;
  double west = 0, south = 0, east = 0, north = 0;
  const char* name = nullptr;
  if (!s.GetAreaOfUse(&west, &south, &east, &north, &name) || west < -180 || south < -90 || east > 180 ||
      north > 90 || west > east || south > north)
    return std::nullopt;
  if (s.IsGeographic()) return Bounds{west, south, east, north};
  OGRSpatialReference wgs84;
  wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  if (wgs84.importFromEPSG(4326) != OGRERR_NONE) return std::nullopt;
  ReprojectionPtr ct(OGRCreateCoordinateTransformation(&wgs84, &s));
  if (!ct) return std::nullopt;
  Bounds b;
  if (!ct->TransformBounds(west, south, east, north, &b.minX, &b.minY, &b.maxX, &b.maxY, 21)) return std::nullopt;
  return b;
}

ReprojectionPtr makeReprojection(const OGRSpatialReference& from, const OGRSpatialReference& to,
                                 const std::string& what) {
  GdalMessageLog quiet;
  ReprojectionPtr ct(OGRCreateCoordinateTransformation(&from, &to));
  if (!ct)
    throw ApplyError("PROJ nie zna przeliczenia z układu " + crsLabel(from) + " do układu " + crsLabel(to) + " (" +
                         what + ")",
                     2);
  return ct;
}

}  // namespace tp::ogr
