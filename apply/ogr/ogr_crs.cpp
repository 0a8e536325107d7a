#include "apply/ogr/ogr_crs.h"

#include <ogr_spatialref.h>

#include "apply/apply_error.h"

namespace tp::ogr {

OGRSpatialReference* makeCrs(const std::string& definition, const char* option) {
  if (definition.empty()) return nullptr;
  auto* srs = new OGRSpatialReference();
  srs->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  if (srs->SetFromUserInput(definition.c_str()) != OGRERR_NONE) {
    srs->Release();
    throw ApplyError(std::string("nieznany układ odniesienia ") + option + " \"" + definition + "\"", 2);
  }
  return srs;
}

void checkCrs(const std::string& definition, const char* option) {
  if (OGRSpatialReference* srs = makeCrs(definition, option)) srs->Release();
}

}  // namespace tp::ogr
