#include "apply/ogr/read_back.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include "apply/apply_error.h"
#include "apply/ogr/gdal_messages.h"

namespace tp::ogr {

namespace {

struct DatasetCloser {
  void operator()(GDALDataset* d) const { GDALClose(d); }
};

struct FeatureDeleter {
  void operator()(OGRFeature* f) const { OGRFeature::DestroyFeature(f); }
};
using FeaturePtr = std::unique_ptr<OGRFeature, FeatureDeleter>;

bool contains(const std::vector<std::uint64_t>& sorted, std::uint64_t v) {
  return std::binary_search(sorted.begin(), sorted.end(), v);
}

// The output layer written as `w`: by its name, otherwise the only layer
// (single-layer formats name it after the file), otherwise GPX's own
// layer for the geometry type.
OGRLayer* findLayer(GDALDataset* ds, const WrittenLayer& w, const std::string& driver, std::size_t writtenLayers) {
  if (OGRLayer* l = ds->GetLayerByName(w.outputName.c_str())) return l;
  if (driver == "GPX") {
    const OGRwkbGeometryType t = wkbFlatten(w.outputType);
    const char* name = t == wkbPoint ? "waypoints" : t == wkbMultiLineString ? "tracks" : "routes";
    return ds->GetLayerByName(name);
  }
  if (writtenLayers == 1 && ds->GetLayerCount() == 1) return ds->GetLayer(0);
  return nullptr;
}

std::string shown(const OGRFeature& f, int i) {
  if (!f.IsFieldSet(i)) return "(brak)";
  if (f.IsFieldNull(i)) return "(NULL)";
  std::string s;
  if (f.GetFieldDefnRef(i)->GetType() == OFTReal) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", f.GetFieldAsDouble(i));
    s = buf;
  } else {
    s = f.GetFieldAsString(i);
  }
  if (s.size() > 60) s = s.substr(0, 60) + "...";
  return "\u201e" + s + "\u201d";
}

bool sameValue(const OGRFeature& a, int i, const OGRFeature& b, int j) {
  const bool aNull = !a.IsFieldSetAndNotNull(i), bNull = !b.IsFieldSetAndNotNull(j);
  if (aNull || bNull) return aNull == bNull;
  const OGRFieldType ta = a.GetFieldDefnRef(i)->GetType(), tb = b.GetFieldDefnRef(j)->GetType();
  if (ta == tb) {
    switch (ta) {
      case OFTInteger:
      case OFTInteger64: return a.GetFieldAsInteger64(i) == b.GetFieldAsInteger64(j);
      case OFTReal: {
        const double x = a.GetFieldAsDouble(i), y = b.GetFieldAsDouble(j);
        return x == y || (std::isnan(x) && std::isnan(y));
      }
      case OFTDate:
      case OFTTime:
      case OFTDateTime: {
        int y1, m1, d1, h1, n1, z1, y2, m2, d2, h2, n2, z2;
        float s1, s2;
        a.GetFieldAsDateTime(i, &y1, &m1, &d1, &h1, &n1, &s1, &z1);
        b.GetFieldAsDateTime(j, &y2, &m2, &d2, &h2, &n2, &s2, &z2);
        // A time zone "unknown" (0) and "local" (1) say the same: none given.
        const bool zone = z1 == z2 || (z1 <= 1 && z2 <= 1);
        return y1 == y2 && m1 == m2 && d1 == d2 && h1 == h2 && n1 == n2 && s1 == s2 && zone;
      }
      case OFTBinary: {
        int n1 = 0, n2 = 0;
        const GByte* p = a.GetFieldAsBinary(i, &n1);
        const GByte* q = b.GetFieldAsBinary(j, &n2);
        return n1 == n2 && (n1 == 0 || std::memcmp(p, q, static_cast<std::size_t>(n1)) == 0);
      }
      default: break;
    }
  }
  if ((ta == OFTInteger || ta == OFTInteger64 || ta == OFTReal) && (tb == OFTInteger || tb == OFTInteger64 || tb == OFTReal))
    return a.GetFieldAsDouble(i) == b.GetFieldAsDouble(j);
  const auto dated = [](OGRFieldType t) { return t == OFTDate || t == OFTDateTime; };
  if (dated(ta) && dated(tb)) {
    // A date stored as a date with time 00:00:00 (FlatGeobuf) is the same date.
    int y1, m1, d1, h1, n1, z1, y2, m2, d2, h2, n2, z2;
    float s1, s2;
    a.GetFieldAsDateTime(i, &y1, &m1, &d1, &h1, &n1, &s1, &z1);
    b.GetFieldAsDateTime(j, &y2, &m2, &d2, &h2, &n2, &s2, &z2);
    return y1 == y2 && m1 == m2 && d1 == d2 && h1 == h2 && n1 == n2 && s1 == s2 && (z1 == z2 || (z1 <= 1 && z2 <= 1));
  }
  return std::strcmp(a.GetFieldAsString(i), b.GetFieldAsString(j)) == 0;
}

int vertexCount(const OGRGeometry* g) {
  if (!g) return 0;
  if (const auto* p = dynamic_cast<const OGRPoint*>(g)) return p->IsEmpty() ? 0 : 1;
  if (const auto* c = dynamic_cast<const OGRSimpleCurve*>(g)) return c->getNumPoints();
  if (const auto* poly = dynamic_cast<const OGRCurvePolygon*>(g)) {
    int n = vertexCount(poly->getExteriorRingCurve());
    for (int i = 0; i < poly->getNumInteriorRings(); ++i) n += vertexCount(poly->getInteriorRingCurve(i));
    return n;
  }
  if (const auto* cc = dynamic_cast<const OGRCompoundCurve*>(g)) {
    int n = 0;
    for (int i = 0; i < cc->getNumCurves(); ++i) n += vertexCount(cc->getCurve(i));
    return n;
  }
  if (const auto* gc = dynamic_cast<const OGRGeometryCollection*>(g)) {
    int n = 0;
    for (int i = 0; i < gc->getNumGeometries(); ++i) n += vertexCount(gc->getGeometryRef(i));
    return n;
  }
  return -1;
}

bool isCurve(OGRwkbGeometryType t) { return OGR_GT_IsNonLinear(t) != 0; }

// Single and multi forms of one kind count as the same (Shapefile reads
// every line of several parts as a multi line).
OGRwkbGeometryType kind(OGRwkbGeometryType t) {
  t = wkbFlatten(t);
  switch (t) {
    case wkbMultiPoint: return wkbPoint;
    case wkbMultiLineString: return wkbLineString;
    case wkbMultiPolygon: return wkbPolygon;
    default: return t;
  }
}

// Counts of one kind of difference, with the first example.
struct Tally {
  std::uint64_t count = 0;
  std::string example;
  void add(const std::string& e) {
    if (count++ == 0) example = e;
  }
};

}  // namespace

ReadBackResult readBack(const std::string& outputPath, const std::string& driverName,
                        const std::vector<WrittenLayer>& layers) {
  ReadBackResult r;
  GdalMessageLog quiet;
  // GPX: the elevation as z, as it was written.
  const char* const gpxOptions[] = {"ELE_AS_25D=YES", nullptr};
  std::unique_ptr<GDALDataset, DatasetCloser> ds(GDALDataset::Open(outputPath.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY,
                                                                   nullptr, driverName == "GPX" ? gpxOptions : nullptr,
                                                                   nullptr));
  if (!ds)
    throw ApplyError("zapisanego zbioru nie daje się odczytać: zapis jest niepełny albo uszkodzony" +
                         gdalFailureReason(quiet),
                     3);
  for (const WrittenLayer& w : layers) {
    const std::string name = w.source->GetName();
    OGRLayer* out = findLayer(ds.get(), w, driverName, layers.size());
    if (!out) {
      if (w.features == 0) continue;  // a format that writes no empty layer
      throw ApplyError("w zapisanym zbiorze brak warstwy " + w.outputName + ": zapis jest niepełny", 3);
    }
    OGRFeatureDefn* readDefn = out->GetLayerDefn();
    // Written field j -> field of the read layer, by name.
    std::vector<int> readIndex(static_cast<std::size_t>(w.written->GetFieldCount()), -1);
    std::map<std::string, Tally> fieldTallies;
    for (int j = 0; j < w.written->GetFieldCount(); ++j) {
      // GPX keeps other fields in its <extensions> as ogr:NAME, which GDAL reads as ogr_NAME.
      const std::string field = w.written->GetFieldDefn(j)->GetNameRef();
      int k = readDefn->GetFieldIndex(field.c_str());
      if (k < 0 && driverName == "GPX") k = readDefn->GetFieldIndex(("ogr_" + field).c_str());
      readIndex[static_cast<std::size_t>(j)] = k;
    }
    // The fields the source's values go to (not the geometry's text
    // columns, whose text is new).
    std::vector<std::pair<int, int>> compared;  // (source field, written field)
    for (std::size_t i = 0; i < w.plan.map.size(); ++i) {
      const int j = w.plan.map[i];
      if (j < 0 || j == w.plan.wktField || j == w.plan.xField || j == w.plan.yField) continue;
      if (std::find(w.newText.begin(), w.newText.end(), static_cast<int>(i)) != w.newText.end()) continue;
      if (readIndex[static_cast<std::size_t>(j)] < 0) {
        r.losses.push_back("warstwa " + name + ": pola " + w.written->GetFieldDefn(j)->GetNameRef() +
                           " nie ma w zapisanym zbiorze");
        continue;
      }
      compared.emplace_back(static_cast<int>(i), j);
    }

    Tally fidTally, missingGeometry, unexpectedGeometry, lostZ, lostM, vertexTally;
    std::map<std::string, std::uint64_t> typeChanges;
    OGRFeature expected(w.written.get());
    w.source->ResetReading();
    out->ResetReading();
    std::uint64_t position = 0, read = 0;
    for (;; ++position) {
      FeaturePtr src(w.source->GetNextFeature());
      if (!src) break;
      if (contains(w.skipped, position)) continue;
      FeaturePtr got(out->GetNextFeature());
      if (!got) break;
      ++read;
      const std::string which = "obiekt " + std::to_string(src->GetFID());
      expected.SetFrom(src.get(), w.plan.map.data(), TRUE);
      for (const auto& [i, j] : compared) {
        const int k = readIndex[static_cast<std::size_t>(j)];
        if (!sameValue(expected, j, *got, k))
          fieldTallies[w.written->GetFieldDefn(j)->GetNameRef()].add(which + ": " + shown(expected, j) + " \u2192 " +
                                                                    shown(*got, k));
      }
      if (w.plan.keepFid && got->GetFID() != src->GetFID())
        fidTally.add(std::to_string(src->GetFID()) + " \u2192 " + std::to_string(got->GetFID()));
      if (w.plan.fidField >= 0) {
        const int k = readIndex[static_cast<std::size_t>(w.plan.fidField)];
        if (k < 0 || got->GetFieldAsInteger64(k) != src->GetFID())
          fidTally.add(std::to_string(src->GetFID()) + " \u2192 " + (k < 0 ? std::string("(brak)") : got->GetFieldAsString(k)));
      }
      // Geometry: the source's first field against the output's (a CSV
      // carries it in its text columns, not as a geometry).
      if (driverName == "CSV") continue;
      const OGRGeometry* a = src->GetGeomFieldCount() > 0 ? src->GetGeomFieldRef(0) : nullptr;
      const OGRGeometry* b = got->GetGeomFieldCount() > 0 ? got->GetGeomFieldRef(0) : nullptr;
      const bool invalid = contains(w.invalid, position);
      const bool wantGeometry = (a || w.builtPoints) && !invalid && !contains(w.nulled, position);
      const bool wantEmpty = a && a->IsEmpty();
      if (!wantGeometry) {
        if (b && !b->IsEmpty()) unexpectedGeometry.add(which);
        continue;
      }
      if (wantEmpty) {
        if (b && !b->IsEmpty()) unexpectedGeometry.add(which);
        if (w.emptiesKept && !b) missingGeometry.add(which);
        continue;
      }
      if (!b || b->IsEmpty()) {
        missingGeometry.add(which);
        continue;
      }
      if (!a) continue;  // a CSV point: built by the writer
      if (a->Is3D() && !b->Is3D()) lostZ.add(which);
      if (a->IsMeasured() && !b->IsMeasured()) lostM.add(which);
      const OGRwkbGeometryType ta = a->getGeometryType(), tb = b->getGeometryType();
      if (kind(ta) != kind(tb)) {
        ++typeChanges[std::string(OGRGeometryTypeToName(wkbFlatten(ta))) + " \u2192 " +
                      OGRGeometryTypeToName(wkbFlatten(tb))];
      } else if (!isCurve(ta) && vertexCount(a) != vertexCount(b)) {
        vertexTally.add(which + ": " + std::to_string(vertexCount(a)) + " \u2192 " + std::to_string(vertexCount(b)));
      }
    }
    std::uint64_t extra = 0;
    while (FeaturePtr more{out->GetNextFeature()}) ++extra;
    if (read != w.features || extra > 0)
      throw ApplyError("zapisany zbiór jest niepełny: warstwa " + w.outputName + " ma " + std::to_string(read + extra) +
                           " obiektów, a zapisano " + std::to_string(w.features),
                       3);

    const std::string layer = "warstwa " + name + ": ";
    for (const auto& [field, t] : fieldTallies)
      r.losses.push_back(layer + "pole " + field + ": " + std::to_string(t.count) +
                         " wartości zmienionych przy zapisie (np. " + t.example + ")");
    if (fidTally.count)
      r.losses.push_back(layer + std::to_string(fidTally.count) + " numerów obiektów (FID) zmienionych (np. " +
                         fidTally.example + ")");
    if (missingGeometry.count)
      r.losses.push_back(layer + std::to_string(missingGeometry.count) +
                         " obiektów zapisanych bez geometrii, którą miały (np. " + missingGeometry.example + ")");
    if (unexpectedGeometry.count)
      r.losses.push_back(layer + std::to_string(unexpectedGeometry.count) +
                         " obiektów bez geometrii albo z pustą geometrią ma w zapisanym zbiorze współrzędne (np. " +
                         unexpectedGeometry.example + ")");
    if (lostZ.count)
      r.losses.push_back(layer + "wysokości (z) " + std::to_string(lostZ.count) + " geometrii nie zapisane (np. " +
                         lostZ.example + ")");
    if (lostM.count)
      r.losses.push_back(layer + "miary (m) " + std::to_string(lostM.count) + " geometrii nie zapisane (np. " +
                         lostM.example + ")");
    if (vertexTally.count)
      r.losses.push_back(layer + std::to_string(vertexTally.count) + " geometrii ma inną liczbę wierzchołków (np. " +
                         vertexTally.example + ")");
    for (const auto& [change, n] : typeChanges)
      r.notes.push_back(layer + std::to_string(n) + " geometrii zapisanych jako inny typ (" + change +
                        (change.find("Curve") != std::string::npos || change.find("Circular") != std::string::npos
                             ? "; łuki zamienione na łamane)"
                             : ")"));
  }
  return r;
}

}  // namespace tp::ogr
