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
#include "vector_fixtures.h"
#include "text/coordinate_text.h"
#include "text/temporary_names.h"

namespace tp {
namespace {

using testsupport::TempFolder;

using testsupport::Feature;
using testsupport::Silent;
using testsupport::expectVerticesAsTheListApply;
using testsupport::readAll;
using testsupport::writeFixture;

class VectorApply : public testing::Test {
 protected:
  void SetUp() override {
    fit_ = testsupport::runExample("powiat", folder_, {1, 2, 4}, ws_);
    ASSERT_GE(fit_.unknowns, 0);
    t_ = std::make_unique<Transformation>(fit_);
  }
  VectorApplySummary apply(const std::string& in, const std::string& out, const std::string& crs = "EPSG:2177") {
    VectorApplyOptions o;
    o.resultCrs = crs;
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

namespace tp {
namespace {

// The output's format is settled before anything is written: an extension
// of none of the program's formats is refused (the result would be the
// input's format under another's name), and several layers go into a
// format that holds one in a file only as a folder of files, where GDAL
// writes one; what is written is read back with GDAL.
TEST_F(VectorApply, TheOutputsFormatFitsItsNameAndItsLayers) {
  writeFixture(folder_.file("in.gpkg"), "GPKG", false);
  addLayer(folder_.file("in.gpkg"));
  const std::size_t features = readAll(folder_.file("in.gpkg")).size();
  const std::vector<std::string> before = folder_.names();
  struct Refused {
    const char *out, *driver, *why;
  } refused[] = {
      {"out.txt", "", "rozszerzenie .txt nie należy do żadnego z formatów"},
      {"out.geojsonl", "", "podaj nazwę z rozszerzeniem formatu albo format opcją -f"},
      {"out.geojson", "", "format GeoJSON zapisuje w pliku jedną warstwę, a wybrano 2 warstw (obiekty, linie): wybierz"},
      {"out.fgb", "", "albo podaj jako --out nowy folder"},
      {"out.tab", "", "format MapInfo File zapisuje w pliku jedną warstwę"},
      {"out.dxf", "", "format DXF zapisuje w pliku jedną warstwę"},
      {"nowy", "GeoJSON", "format GeoJSON zapisuje w pliku jedną warstwę"},
  };
  for (const Refused& c : refused) {
    SCOPED_TRACE(c.out);
    VectorApplyOptions o;
    o.driver = c.driver;
    o.resultCrs = "EPSG:2177";
    Silent s;
    try {
      applyToDataset(*t_, folder_.file("in.gpkg"), folder_.file(c.out), o, s);
      ADD_FAILURE() << "written";
    } catch (const ApplyError& e) {
      EXPECT_EQ(e.exitStatus(), 2) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
    }
    EXPECT_EQ(folder_.names(), before);
  }
  // The format named by -f under another name of its own (GML as .xml);
  // one layer chosen for a one-layer format; a folder of FlatGeobuf files.
  VectorApplyOptions gml;
  gml.driver = "GML";
  gml.resultCrs = "EPSG:2177";
  Silent s;
  applyToDataset(*t_, folder_.file("in.gpkg"), folder_.file("out.xml"), gml, s);
  {
    const char* const gmlOnly[] = {"GML", nullptr};
    std::unique_ptr<GDALDataset> ds(GDALDataset::Open(folder_.file("out.xml").c_str(), GDAL_OF_VECTOR, gmlOnly));
    ASSERT_TRUE(ds);
    EXPECT_EQ(ds->GetLayerCount(), 2);
  }
  VectorApplyOptions one;
  one.resultCrs = "EPSG:2177";
  one.choice.layers = {"obiekty"};
  applyToDataset(*t_, folder_.file("in.gpkg"), folder_.file("out.geojson"), one, s);
  EXPECT_EQ(readAll(folder_.file("out.geojson")).size() + 1, features);
  VectorApplyOptions fgb;
  fgb.driver = "FlatGeobuf";
  fgb.resultCrs = "EPSG:2177";
  applyToDataset(*t_, folder_.file("in.gpkg"), folder_.file("warstwy"), fgb, s);
  EXPECT_EQ(namesIn(folder_ / "warstwy"), (std::vector<std::string>{"linie.fgb", "obiekty.fgb"}));
  std::string code;
  EXPECT_EQ(readAll(folder_.file("warstwy/linie.fgb"), &code).size(), 1u);
  EXPECT_EQ(code, "2177");
  EXPECT_EQ(readAll(folder_.file("warstwy/obiekty.fgb")).size() + 1, features);
}

}  // namespace
}  // namespace tp
