#include "apply/vector_formats.h"

#include <filesystem>

namespace tp {

const char* vectorDriverForName(const std::string& path) {
  static const struct {
    const char* ext;
    const char* driver;
  } kDrivers[] = {{".dxf", "DXF"},       {".shp", "ESRI Shapefile"}, {".gpkg", "GPKG"},
                  {".geojson", "GeoJSON"}, {".json", "GeoJSON"},    {".gml", "GML"},
                  {".fgb", "FlatGeobuf"}, {".csv", "CSV"},           {".kml", "KML"},
                  {".sqlite", "SQLite"},  {".tab", "MapInfo File"},  {".mif", "MapInfo File"},
                  {".gpx", "GPX"}};
  std::string ext;
  for (char c : std::filesystem::path(path).extension().string())
    ext += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  for (const auto& d : kDrivers)
    if (ext == d.ext) return d.driver;
  return nullptr;
}

}  // namespace tp
