// Vector datasets through a saved transformation: fixtures written by GDAL
// itself (GeoPackage, Shapefile, DXF) with points, a line, a polygon with a
// hole, multi geometries and z; every vertex comes out where the list
// apply puts the same coordinates (GDAL's x east, y north against the
// surveyors' x north, y east), z stays, the output's system is set, and the
// attributes keep their values and types.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include "apply/apply_error.h"
#include "apply/list_apply.h"
#include "apply/vector_apply.h"
#include "apply_fixtures.h"
#include "text/coordinate_text.h"
#include "text/temporary_names.h"

namespace tp {
namespace {

using testsupport::TempFolder;

struct Silent : Progress {
  void update(std::uint64_t, std::uint64_t, std::uint64_t) override {}
};

struct Vertex {
  double x, y, z;
};

void collect(const OGRGeometry* g, std::vector<Vertex>& out) {
  if (!g) return;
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

struct Feature {
  std::vector<Vertex> vertices;
  std::vector<std::string> values;
  std::vector<OGRFieldType> types;
  std::string geometryType;
};

std::vector<Feature> readAll(const std::string& path, std::string* srsCode = nullptr) {
  GDALAllRegister();
  std::unique_ptr<GDALDataset> ds(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR));
  EXPECT_TRUE(ds) << path;
  std::vector<Feature> all;
  if (!ds) return all;
  for (OGRLayer* layer : ds->GetLayers()) {
    if (srsCode && layer->GetSpatialRef()) {
      const char* code = layer->GetSpatialRef()->GetAuthorityCode(nullptr);
      *srsCode = code ? code : "?";
    }
    for (const auto& f : *layer) {
      Feature r;
      collect(f->GetGeometryRef(), r.vertices);
      if (f->GetGeometryRef()) r.geometryType = OGRGeometryTypeToName(f->GetGeometryRef()->getGeometryType());
      for (int i = 0; i < f->GetFieldCount(); ++i) {
        r.values.push_back(f->IsFieldSetAndNotNull(i) ? f->GetFieldAsString(i) : "<null>");
        r.types.push_back(f->GetFieldDefnRef(i)->GetType());
      }
      all.push_back(std::move(r));
    }
  }
  return all;
}

// The fixture geometries, in the area of the powiat example (GDAL order:
// x east, y north).
const char* const kGeometries[] = {
    "POINT Z (3414.42 3045.8 101.5)",
    "LINESTRING Z (1000.25 2000.5 1, 2500 2600.75 2, 4000.5 1500 3)",
    "POLYGON Z ((500 500 0, 6000 500 0, 6000 6000 5, 500 6000 5, 500 500 0),"
    " (2000 2000 1, 3000 2000 1, 3000 3000 1, 2000 2000 1))",
    "MULTILINESTRING Z ((10 20 0, 30 40 0), (6900 6900 7, 100 6500 8))",
};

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

// The list apply of the vertices (x north = GDAL y, y east = GDAL x) with
// nine decimals; each output line gives (X, Y).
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
                                  const std::vector<Feature>& out, const TempFolder& f, double tolerance = 2e-9) {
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

class VectorApply : public testing::Test {
 protected:
  void SetUp() override {
    fit_ = testsupport::runExample("powiat", folder_, {1, 2, 4}, ws_);
    ASSERT_GE(fit_.unknowns, 0);
    t_ = std::make_unique<Transformation>(fit_);
  }
  VectorApplySummary apply(const std::string& in, const std::string& out, const std::string& crs = "EPSG:2177") {
    VectorApplyOptions o;
    o.targetCrs = crs;
    Silent s;
    return applyToDataset(*t_, folder_.file(in), folder_.file(out), o, s);
  }
  RunWorkspace ws_;
  TempFolder folder_{"apply-vector"};
  SavedFit fit_;
  std::unique_ptr<Transformation> t_;
};

TEST_F(VectorApply, GeoPackageAndShapefileKeepGeometryShapesZAttributesAndGetTheSystem) {
  struct Case {
    const char *in, *driver, *out;
    bool multi;
  } cases[] = {{"in.gpkg", "GPKG", "out.gpkg", true},
               {"in.shp", "ESRI Shapefile", "out.shp", false},
               {"in2.gpkg", "GPKG", "out.geojson", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    writeFixture(folder_.file(c.in), c.driver, c.multi);
    const std::vector<Feature> in = readAll(folder_.file(c.in));
    const VectorApplySummary s = apply(c.in, c.out);
    EXPECT_EQ(s.features, in.size());
    EXPECT_EQ(s.failed, 0u);
    std::string code;
    const std::vector<Feature> out = readAll(folder_.file(c.out), &code);
    EXPECT_EQ(code, "2177");
    expectVerticesAsTheListApply(*t_, in, out, folder_);
    for (std::size_t i = 0; i < in.size() && i < out.size(); ++i) {
      EXPECT_EQ(out[i].values, in[i].values) << "feature " << i;
      EXPECT_EQ(out[i].types, in[i].types) << "feature " << i;
      EXPECT_EQ(out[i].geometryType, in[i].geometryType) << "feature " << i;
    }
  }
}

TEST_F(VectorApply, DxfGoesThroughVertexForVertex) {
  writeFixture(folder_.file("in.dxf"), "DXF", true);
  const std::vector<Feature> in = readAll(folder_.file("in.dxf"));
  ASSERT_GE(in.size(), 4u);
  apply("in.dxf", "out.dxf", "");
  // DXF text keeps 15 significant digits: 1e-8 m at these magnitudes.
  expectVerticesAsTheListApply(*t_, in, readAll(folder_.file("out.dxf")), folder_, 1e-8);
}

TEST_F(VectorApply, AKnownPointLandsWhereTheRunPutIt) {
  // Point 1001 of the example: x 3045.80 (north), y 3414.42 (east); the
  // run wrote its final coordinates to xy_sk.tra.
  std::istringstream sk(folder_.read("xy_sk.tra"));
  std::string line, name;
  double X = 0, Y = 0;
  while (std::getline(sk, line)) {
    std::istringstream fields(line);
    fields >> name >> X >> Y;
    if (name == "1001") break;
  }
  ASSERT_EQ(name, "1001");
  writeFixture(folder_.file("p.gpkg"), "GPKG", true);
  apply("p.gpkg", "p_out.gpkg");
  const std::vector<Feature> out = readAll(folder_.file("p_out.gpkg"));
  ASSERT_FALSE(out.empty());
  ASSERT_EQ(out[0].vertices.size(), 1u);
  EXPECT_NEAR(out[0].vertices[0].x, Y, 5e-5);  // east
  EXPECT_NEAR(out[0].vertices[0].y, X, 5e-5);  // north
}

TEST_F(VectorApply, ALayerInAnotherSystemThanTheFitIsNamed) {
  writeFixture(folder_.file("in.gpkg"), "GPKG", true);  // a layer without a system
  {
    GDALAllRegister();
    std::unique_ptr<GDALDataset> ds(GDALDataset::Open(folder_.file("in.gpkg").c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE));
    ASSERT_TRUE(ds);
    OGRSpatialReference srs;
    srs.importFromEPSG(4326);
    OGRLayer* layer = ds->CreateLayer("wgs", &srs, wkbPoint, nullptr);
    ASSERT_TRUE(layer);
    OGRFeature f(layer->GetLayerDefn());
    f.SetGeometryDirectly(new OGRPoint(3414.42, 3045.8));
    ASSERT_EQ(layer->CreateFeature(&f), OGRERR_NONE);
  }
  VectorApplyOptions o;
  o.sourceCrs = "EPSG:2176";
  Silent s;
  const VectorApplySummary r = applyToDataset(*t_, folder_.file("in.gpkg"), folder_.file("out.gpkg"), o, s);
  ASSERT_EQ(r.warnings.size(), 1u);
  EXPECT_NE(r.warnings[0].find("wgs"), std::string::npos) << r.warnings[0];
  EXPECT_EQ(r.layers, 2u);
}

TEST_F(VectorApply, RefusesTheInputAsOutputAndLeavesNothingOnFailure) {
  writeFixture(folder_.file("in.gpkg"), "GPKG", true);
  const std::vector<std::string> before = folder_.names();
  for (const char* out : {"in.gpkg"}) {
    try {
      apply("in.gpkg", out);
      ADD_FAILURE() << out;
    } catch (const ApplyError& e) {
      EXPECT_EQ(e.exitStatus(), 2) << e.what();
    }
  }
  // A driver that cannot hold this dataset's layer (GPX takes only its own
  // layers) fails part way: nothing is left beside the input.
  VectorApplyOptions o;
  o.driver = "GPX";
  Silent s;
  EXPECT_THROW(applyToDataset(*t_, folder_.file("in.gpkg"), folder_.file("out.gpx"), o, s), ApplyError);
  o.driver = "NoSuchDriver";
  try {
    applyToDataset(*t_, folder_.file("in.gpkg"), folder_.file("out.x"), o, s);
    ADD_FAILURE();
  } catch (const ApplyError& e) {
    EXPECT_EQ(e.exitStatus(), 2);
  }
  EXPECT_EQ(folder_.names(), before);
}

}  // namespace
}  // namespace tp

namespace tp {
namespace {

// The names in a folder, sorted (hidden ones too).
std::vector<std::string> namesIn(const std::filesystem::path& dir) {
  std::vector<std::string> n;
  for (const auto& e : std::filesystem::directory_iterator(dir)) n.push_back(e.path().filename().string());
  std::sort(n.begin(), n.end());
  return n;
}

// A second layer "linie" in a dataset made by writeFixture.
void addLayer(const std::string& path) {
  GDALAllRegister();
  std::unique_ptr<GDALDataset> ds(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE));
  ASSERT_TRUE(ds);
  OGRLayer* layer = ds->CreateLayer("linie", nullptr, wkbLineString, nullptr);
  ASSERT_TRUE(layer);
  OGRFeature f(layer->GetLayerDefn());
  OGRGeometry* g = nullptr;
  ASSERT_EQ(OGRGeometryFactory::createFromWkt("LINESTRING (1000 2000, 1500 2500)", nullptr, &g), OGRERR_NONE);
  f.SetGeometryDirectly(g);
  ASSERT_EQ(layer->CreateFeature(&f), OGRERR_NONE);
}

// Nothing the command did not name is replaced or removed: a folder at
// --out that holds anything, the per-layer files a driver would put beside
// --out; a new folder takes them instead.
TEST_F(VectorApply, TheUsersFilesBesideTheOutputStay) {
  writeFixture(folder_.file("in.gpkg"), "GPKG", false);
  addLayer(folder_.file("in.gpkg"));
  namespace fs = std::filesystem;
  fs::create_directory(folder_ / "wyniki");
  folder_.write("wyniki/notatki.txt", "moje\n");
  fs::copy_file(folder_ / "in.gpkg", folder_ / "wyniki" / "kopia.gpkg");
  folder_.write("linie.csv", "moje,linie\n");
  folder_.write("linie.shp", "moje linie");
  const std::vector<std::string> before = folder_.names();
  struct Case {
    const char *out, *driver, *why;
  } cases[] = {{"wyniki", "ESRI Shapefile", "nie jest pusty"},
               {"wyniki", "CSV", "nie jest pusty"},
               {"out.csv", "", "osobnym pliku"},
               {"out.shp", "", "osobnym pliku"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.out) + " " + c.driver);
    VectorApplyOptions o;
    o.driver = c.driver;
    Silent s;
    try {
      applyToDataset(*t_, folder_.file("in.gpkg"), folder_.file(c.out), o, s);
      ADD_FAILURE() << "written";
    } catch (const ApplyError& e) {
      EXPECT_EQ(e.exitStatus(), 2) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
    }
    EXPECT_EQ(folder_.names(), before);
    EXPECT_EQ(namesIn(folder_ / "wyniki"), (std::vector<std::string>{"kopia.gpkg", "notatki.txt"}));
    EXPECT_EQ(folder_.read("wyniki/notatki.txt"), "moje\n");
    EXPECT_EQ(folder_.read("linie.csv"), "moje,linie\n");
    EXPECT_EQ(folder_.read("linie.shp"), "moje linie");
  }
  // A new folder holds the layers, one file each.
  VectorApplyOptions o;
  o.driver = "CSV";
  Silent s;
  applyToDataset(*t_, folder_.file("in.gpkg"), folder_.file("nowy"), o, s);
  EXPECT_EQ(namesIn(folder_ / "nowy"), (std::vector<std::string>{"linie.csv", "obiekty.csv"}));
  EXPECT_EQ(folder_.read("linie.csv"), "moje,linie\n");
}

// A shapefile over an earlier one: the earlier one's sidecars that the new
// one lacks go with it, so that an output without a system does not read
// as the old one's; beside a shapefile that did not exist they are the
// user's, and refused.
TEST_F(VectorApply, AShapefileOverAnEarlierOneLeavesNoStaleSidecars) {
  writeFixture(folder_.file("in.shp"), "ESRI Shapefile", false);
  apply("in.shp", "out.shp", "EPSG:2177");
  ASSERT_TRUE(std::filesystem::exists(folder_ / "out.prj"));
  folder_.write("out.qix", "indeks starego zbioru");
  std::string code = "none";
  apply("in.shp", "out.shp", "");
  readAll(folder_.file("out.shp"), &code);
  EXPECT_EQ(code, "none");  // no system any more
  EXPECT_FALSE(std::filesystem::exists(folder_ / "out.prj"));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "out.qix"));

  folder_.write("nowy.prj", "PROJCS[\"moj\"]");
  const std::vector<std::string> before = folder_.names();
  try {
    apply("in.shp", "nowy.shp", "");
    ADD_FAILURE() << "written beside the user's nowy.prj";
  } catch (const ApplyError& e) {
    EXPECT_EQ(e.exitStatus(), 2) << e.what();
  }
  EXPECT_EQ(folder_.names(), before);
  EXPECT_EQ(folder_.read("nowy.prj"), "PROJCS[\"moj\"]");
}

// The temporary folder of an apply that was killed is removed by the next
// one; the user's own hidden files of similar names stay.
TEST_F(VectorApply, TheNextApplyRemovesAKilledOnesTemporaryFolder) {
  writeFixture(folder_.file("in.gpkg"), "GPKG", true);
  const pid_t ended = [] {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
  }();
  // A temporary folder as the killed process named it.
  std::string temp = temporaryName("out.gpkg");
  const std::size_t pidAt = temp.find('~', temp.find('~', temp.rfind(".tp~") + 4) + 1) + 1;
  temp.replace(pidAt, temp.find('~', pidAt) - pidAt, std::to_string(ended));
  std::filesystem::create_directory(folder_ / temp);
  folder_.write(temp + "/out.gpkg", std::string(100000, 'x'));
  folder_.write(".out.gpkg.tmp-kopia", "moje\n");
  apply("in.gpkg", "out.gpkg");
  EXPECT_FALSE(std::filesystem::exists(folder_ / temp));
  EXPECT_EQ(folder_.read(".out.gpkg.tmp-kopia"), "moje\n");
}

}  // namespace
}  // namespace tp
