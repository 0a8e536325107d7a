#include "apply/ogr/csv_columns.h"

#include <charconv>
#include <cmath>

#include <ogrsf_frmts.h>

#include "apply/apply_error.h"
#include "text/fixed_point.h"

namespace tp::ogr {

namespace {

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

int fieldNamed(OGRFeatureDefn* defn, const std::string& name, bool anyCase) {
  for (int i = 0; i < defn->GetFieldCount(); ++i) {
    const std::string n = defn->GetFieldDefn(i)->GetNameRef();
    if (anyCase ? lower(n) == lower(name) : n == name) return i;
  }
  return -1;
}

}  // namespace

bool splitXyFields(const std::string& xyFields, std::string& x, std::string& y) {
  const std::size_t comma = xyFields.find(',');
  if (comma == std::string::npos || xyFields.find(',', comma + 1) != std::string::npos) return false;
  x = xyFields.substr(0, comma);
  y = xyFields.substr(comma + 1);
  return !x.empty() && !y.empty() && x != y;
}

CsvSource findCsvGeometry(OGRLayer* layer, const std::string& xyFields) {
  OGRFeatureDefn* defn = layer->GetLayerDefn();
  CsvSource s;
  const std::string name = layer->GetName();
  if (!xyFields.empty()) {
    std::string x, y;
    if (!splitXyFields(xyFields, x, y))
      throw ApplyError("--xy-fields wymaga dwóch różnych nazw kolumn: X,Y (x na północ, y na wschód)", 2);
    s.kind = CsvSource::Kind::Xy;
    s.xColumn = x;
    s.yColumn = y;
    s.xField = fieldNamed(defn, x, false);
    s.yField = fieldNamed(defn, y, false);
    if (s.xField < 0 || s.yField < 0)
      throw ApplyError("plik CSV (warstwa " + name + ") nie ma kolumny " + (s.xField < 0 ? x : y) + " (--xy-fields)", 2);
    return s;
  }
  for (const char* candidate : {"WKT", "geom", "geometry", "the_geom", "wkt_geom"}) {
    const int i = fieldNamed(defn, candidate, true);
    if (i < 0) continue;
    s.kind = CsvSource::Kind::Wkt;
    s.wktField = i;
    s.wktColumn = defn->GetFieldDefn(i)->GetNameRef();
    break;
  }
  const int x = fieldNamed(defn, "x", true), y = fieldNamed(defn, "y", true);
  if (s.kind == CsvSource::Kind::Wkt) {
    if (x >= 0 && y >= 0)
      throw ApplyError("plik CSV (warstwa " + name + ") ma i kolumnę " + s.wktColumn +
                           ", i kolumny x, y: wskaż kolumny współrzędnych opcją --xy-fields X,Y",
                       2);
    return s;
  }
  if (x >= 0 && y >= 0) {
    s.kind = CsvSource::Kind::Xy;
    s.xField = x;
    s.yField = y;
    s.xColumn = defn->GetFieldDefn(x)->GetNameRef();
    s.yColumn = defn->GetFieldDefn(y)->GetNameRef();
    return s;
  }
  std::string columns;
  for (int i = 0; i < defn->GetFieldCount() && i < 6; ++i)
    columns += std::string(i ? ", " : "") + defn->GetFieldDefn(i)->GetNameRef();
  if (defn->GetFieldCount() > 6) columns += ", ...";
  throw ApplyError("plik CSV (warstwa " + name + ", kolumny: " + columns +
                       ") nie ma geometrii: brak kolumny WKT i kolumn x, y; wskaż kolumny współrzędnych opcją "
                       "--xy-fields X,Y (x na północ, y na wschód)",
                   2);
}

std::string csvGeometryOpenOption(const CsvSource& s) {
  return s.kind == CsvSource::Kind::Wkt ? "GEOM_POSSIBLE_NAMES=" + s.wktColumn : std::string();
}

std::string wktText(const OGRGeometry& g, std::optional<int> decimals) {
  OGRWktOptions o;
  o.variant = wkbVariantIso;
  o.round = false;
  if (decimals) {
    o.format = OGRWktFormat::F;
    o.precision = *decimals;
  } else {
    o.format = OGRWktFormat::G;
    o.precision = 17;
  }
  OGRErr err = OGRERR_NONE;
  return g.exportToWkt(o, &err);
}

std::string coordinateText(long double v, int decimals) {
  char buf[64];
  std::size_t len = 0;
  if (fastFixedText(v, decimals, buf, len)) return std::string(buf, len);
  std::string big(6000, '\0');
  const auto r = std::to_chars(big.data(), big.data() + big.size(), v, std::chars_format::fixed, decimals);
  big.resize(static_cast<std::size_t>(r.ptr - big.data()));
  return big;
}

}  // namespace tp::ogr
