#include "apply/ogr/output_driver.h"

#include <filesystem>

#include "apply/apply_error.h"
#include "apply/vector_formats.h"

namespace tp::ogr {

namespace {

std::string lowerExtension(const std::string& path) {
  std::string ext;
  for (char c : std::filesystem::path(path).extension().string())
    ext += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ext;
}

bool named(const std::string& driver, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (driver == n) return true;
  return false;
}

}  // namespace

std::string outputDriverName(const std::string& forced, const std::string& out, const std::string& in,
                             GDALDataset& src) {
  if (!forced.empty()) return forced;
  if (const char* d = vectorDriverForName(out)) return d;
  const std::string ext = lowerExtension(out);
  if (ext.empty() || ext == lowerExtension(in)) return src.GetDriver()->GetDescription();
  throw ApplyError("--out " + out + ": rozszerzenie " + ext +
                       " nie należy do żadnego z formatów wektorowych programu (.gpkg, .shp, .geojson, .gml, .fgb, "
                       ".csv, .kml, .gpx, .sqlite, .tab, .mif, .dxf), a wynik byłby zbiorem formatu " +
                       src.GetDriver()->GetDescription() +
                       " pod taką nazwą; podaj nazwę z rozszerzeniem formatu albo format opcją -f (np. -f GeoJSONSeq)",
                   2);
}

void checkLayersFit(GDALDriver& driver, const std::string& out, const std::vector<OGRLayer*>& layers) {
  if (layers.size() < 2) return;
  const std::string name = driver.GetDescription();
  if (named(name, {"CSV", "ESRI Shapefile"})) return;
  // DXF says it has several layers: those are the drawing's, in one layer
  // of entities.
  const bool many = CPLFetchBool(driver.GetMetadata(), GDAL_DCAP_MULTIPLE_VECTOR_LAYERS, false) && name != "DXF";
  if (many) return;
  const bool folders = named(name, {"FlatGeobuf", "MapInfo File"});
  const bool folder = lowerExtension(out).empty();
  if (folders && folder) return;
  std::string names;
  for (OGRLayer* l : layers) names += (names.empty() ? "" : ", ") + std::string(l->GetName());
  throw ApplyError("format " + name + " zapisuje w pliku jedną warstwę, a wybrano " + std::to_string(layers.size()) +
                       " warstw (" + names + "): wybierz jedną opcją --layer NAZWA" +
                       (folders ? " albo podaj jako --out nowy folder (nazwę bez rozszerzenia), w którym każda "
                                  "warstwa będzie osobnym plikiem"
                                : ""),
                   2);
}

}  // namespace tp::ogr
