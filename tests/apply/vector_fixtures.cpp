#include "vector_fixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>

#include <cpl_string.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include "apply/list_apply.h"
#include "text/coordinate_text.h"

namespace tp::testsupport {

void collect(const OGRGeometry* g, std::vector<Vertex>& out) {
  if (!g || g->IsEmpty()) return;
  if (const auto* p = dynamic_cast<const OGRPoint*>(g)) {
    out.push_back({p->getX(), p->getY(), p->getZ()});
  } else if (const auto* c = dynamic_cast<const OGRSimpleCurve*>(g)) {
    for (int i = 0; i < c->getNumPoints(); ++i) out.push_back({c->getX(i), c->getY(i), c->getZ(i)});
  } else if (const auto* poly = dynamic_cast<const OGRCurvePolygon*>(g)) {
    collect(poly->getExteriorRingCurve(), out);
    for (int i = 0; i < poly->getNumInteriorRings(); ++i) collect(poly->getInteriorRingCurve(i), out);
  } else if (const auto* gc = dynamic_cast<const OGRGeometryCollection*>(g)) {
    for (int i = 0; i < gc->getNumGeometries(); ++i) collect(gc->getGeometryRef(i), out);
  } else if (const auto* cc = dynamic_cast<const OGRCompoundCurve*>(g)) {
    for (int i = 0; i < cc->getNumCurves(); ++i) collect(cc->getCurve(i), out);
  }
}

std::vector<Layer> readLayers(const std::string& path, const std::vector<std::string>& openOptions) {
  GDALAllRegister();
  CPLStringList options;
  for (const std::string& o : openOptions) options.AddString(o.c_str());
  std::unique_ptr<GDALDataset> ds(
      GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR, nullptr, options.List(), nullptr));
  EXPECT_TRUE(ds) << path;
  std::vector<Layer> all;
  if (!ds) return all;
  for (OGRLayer* layer : ds->GetLayers()) {
    Layer l;
    l.name = layer->GetName();
    l.fidColumn = layer->GetFIDColumn();
    if (const OGRSpatialReference* srs = layer->GetSpatialRef()) {
      const char* code = srs->GetAuthorityCode(nullptr);
      l.srsCode = code ? code : "?";
    }
    for (const auto& f : *layer) {
      Feature r;
      r.fid = f->GetFID();
      const OGRGeometry* g = f->GetGeometryRef();
      collect(g, r.vertices);
      if (g) r.geometryType = OGRGeometryTypeToName(g->getGeometryType());
      r.empty = g && g->IsEmpty();
      for (int i = 0; i < f->GetFieldCount(); ++i) {
        r.names.push_back(f->GetFieldDefnRef(i)->GetNameRef());
        r.values.push_back(f->IsFieldSetAndNotNull(i) ? f->GetFieldAsString(i) : "<null>");
        r.types.push_back(f->GetFieldDefnRef(i)->GetType());
      }
      l.features.push_back(std::move(r));
    }
    all.push_back(std::move(l));
  }
  return all;
}

std::vector<Feature> readAll(const std::string& path, std::string* srsCode) {
  std::vector<Feature> all;
  for (Layer& l : readLayers(path)) {
    if (srsCode && !l.srsCode.empty()) *srsCode = l.srsCode;
    for (Feature& f : l.features) all.push_back(std::move(f));
  }
  return all;
}

namespace {

const char* const kGeometries[] = {
    "POINT Z (3414.42 3045.8 101.5)",
    "LINESTRING Z (1000.25 2000.5 1, 2500 2600.75 2, 4000.5 1500 3)",
    "POLYGON Z ((500 500 0, 6000 500 0, 6000 6000 5, 500 6000 5, 500 500 0),"
    " (2000 2000 1, 3000 2000 1, 3000 3000 1, 2000 2000 1))",
    "MULTILINESTRING Z ((10 20 0, 30 40 0), (6900 6900 7, 100 6500 8))",
};

}  // namespace

void writeFixture(const std::string& path, const char* driverName, bool multiType) {
  GDALAllRegister();
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(driverName);
  ASSERT_TRUE(driver);
  std::unique_ptr<GDALDataset> ds(driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
  ASSERT_TRUE(ds);
  const bool dxf = std::string(driverName) == "DXF";
  OGRLayer* layer = ds->CreateLayer("obiekty", nullptr, multiType ? wkbUnknown : wkbLineString25D, nullptr);
  ASSERT_TRUE(layer);
  if (!dxf) {
    OGRFieldDefn nr("nr", OFTInteger), name("nazwa", OFTString), h("wys", OFTReal), d("data", OFTDate);
    for (OGRFieldDefn* f : {&nr, &name, &h, &d}) ASSERT_EQ(layer->CreateField(f), OGRERR_NONE);
  }
  int n = 0;
  for (const char* wkt : kGeometries) {
    OGRGeometry* g = nullptr;
    ASSERT_EQ(OGRGeometryFactory::createFromWkt(wkt, nullptr, &g), OGRERR_NONE);
    if (!multiType && wkbFlatten(g->getGeometryType()) != wkbLineString) {
      delete g;
      continue;
    }
    OGRFeature f(layer->GetLayerDefn());
    f.SetGeometryDirectly(g);
    if (!dxf) {
      f.SetField("nr", ++n);
      f.SetField("nazwa", (std::string("obiekt ż ") + std::to_string(n)).c_str());
      f.SetField("wys", 100.25 + n);
      f.SetField("data", 2026, 12, n);
    }
    ASSERT_EQ(layer->CreateFeature(&f), OGRERR_NONE);
  }
}

void writeRichFixture(const std::string& path, bool withLines) {
  GDALAllRegister();
  std::unique_ptr<GDALDataset> ds(
      GetGDALDriverManager()->GetDriverByName("GPKG")->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
  ASSERT_TRUE(ds);
  const char* const fidOption[] = {"FID=id_obiektu", nullptr};
  OGRLayer* l = ds->CreateLayer("punkty", nullptr, wkbPoint25D, const_cast<char**>(fidOption));
  ASSERT_TRUE(l);
  OGRFieldDefn fields[] = {{"nazwa", OFTString}, {"nr", OFTInteger},     {"duzy", OFTInteger64},
                           {"wys", OFTReal},     {"dzien", OFTDate},     {"kiedy", OFTDateTime},
                           {"blob", OFTBinary},  {"opis_obiektu_dlugi", OFTString}};
  for (OGRFieldDefn& f : fields) ASSERT_EQ(l->CreateField(&f), OGRERR_NONE);
  OGRFieldDefn flag("czy", OFTInteger);
  flag.SetSubType(OFSTBoolean);
  ASSERT_EQ(l->CreateField(&flag), OGRERR_NONE);
  const char* const names[] = {"Zażółć gęślą jaźń", "Czyżyny", "Łódź"};
  for (int i = 0; i < 3; ++i) {
    OGRFeature f(l->GetLayerDefn());
    f.SetFID(7 + 10 * i);
    f.SetField("nazwa", names[i]);
    f.SetField("nr", i + 1);
    f.SetField("duzy", static_cast<GIntBig>(9007199254740993LL + i));
    f.SetField("wys", 120.25 + 0.5 * i);
    f.SetField("dzien", 2024, 5, 1 + i);
    f.SetField("kiedy", 2024, 5, 1 + i, 12, 30, 15.0f, 0);
    const GByte bytes[] = {0, 1, 2, static_cast<GByte>(i)};
    f.SetField(f.GetFieldIndex("blob"), 4, bytes);
    f.SetField("opis_obiektu_dlugi", "słup");
    f.SetField("czy", i % 2);
    if (i == 1)
      f.SetGeometryDirectly(new OGRPoint());
    else
      f.SetGeometryDirectly(new OGRPoint(3414.42 + i, 3045.8 + i, 101.5));
    ASSERT_EQ(l->CreateFeature(&f), OGRERR_NONE);
  }
  if (!withLines) return;
  OGRLayer* lines = ds->CreateLayer("linie", nullptr, wkbLineString, nullptr);
  ASSERT_TRUE(lines);
  OGRFieldDefn opis("opis", OFTString);
  ASSERT_EQ(lines->CreateField(&opis), OGRERR_NONE);
  OGRFeature road(lines->GetLayerDefn());
  road.SetField("opis", "droga");
  OGRGeometry* g = nullptr;
  ASSERT_EQ(OGRGeometryFactory::createFromWkt("LINESTRING (2500 2600, 3000 3000, 3400 3000)", nullptr, &g), OGRERR_NONE);
  road.SetGeometryDirectly(g);
  ASSERT_EQ(lines->CreateFeature(&road), OGRERR_NONE);
  OGRFeature none(lines->GetLayerDefn());
  none.SetField("opis", "bez geometrii");
  ASSERT_EQ(lines->CreateFeature(&none), OGRERR_NONE);
}

std::vector<std::pair<long double, long double>> listApply(const Transformation& t, const std::vector<Vertex>& v,
                                                          const TempFolder& f) {
  std::string list;
  char line[160];
  for (std::size_t i = 0; i < v.size(); ++i) {
    // The exact decimal of each double, so that the list holds the same values.
    std::snprintf(line, sizeof line, "V%zu %.40f %.40f\n", i, v[i].y, v[i].x);
    list += line;
  }
  f.write("vertices.txt", list);
  ListApplyOptions o;
  o.decimals = 9;
  Silent s;
  applyToList(t, f.file("vertices.txt"), f.file("vertices.out"), o, s);
  std::istringstream in(f.read("vertices.out"));
  std::vector<std::pair<long double, long double>> out;
  std::string name, X, Y;
  while (in >> name >> X >> Y) {
    long double a = 0, b = 0;
    EXPECT_TRUE(ParseCoordinate(X, a) && ParseCoordinate(Y, b));
    out.emplace_back(a, b);
  }
  return out;
}

void expectVerticesAsTheListApply(const Transformation& t, const std::vector<Feature>& in,
                                  const std::vector<Feature>& out, const TempFolder& f, double tolerance) {
  ASSERT_EQ(in.size(), out.size());
  std::vector<Vertex> vin, vout;
  for (std::size_t i = 0; i < in.size(); ++i) {
    ASSERT_EQ(in[i].vertices.size(), out[i].vertices.size()) << "feature " << i;
    vin.insert(vin.end(), in[i].vertices.begin(), in[i].vertices.end());
    vout.insert(vout.end(), out[i].vertices.begin(), out[i].vertices.end());
  }
  ASSERT_FALSE(vin.empty());
  const auto expected = listApply(t, vin, f);
  ASSERT_EQ(expected.size(), vin.size());
  for (std::size_t i = 0; i < vin.size(); ++i) {
    // GDAL x is the surveyors' Y, GDAL y their X; 2e-9 m covers the
    // nine decimals of the list and the rounding to double.
    EXPECT_NEAR(vout[i].x, static_cast<double>(expected[i].second), tolerance) << "vertex " << i;
    EXPECT_NEAR(vout[i].y, static_cast<double>(expected[i].first), tolerance) << "vertex " << i;
    EXPECT_EQ(vout[i].z, vin[i].z) << "vertex " << i;
  }
}

std::string messages(const VectorApplySummary& s) {
  std::string all;
  for (const std::string& l : s.losses) all += "utracono: " + l + "\n";
  for (const std::string& w : s.warnings) all += w + "\n";
  return all;
}

}  // namespace tp::testsupport
