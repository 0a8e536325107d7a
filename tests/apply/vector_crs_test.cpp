// The systems of a vector apply: a layer in another system than the
// transformation's primary one is refused unless reprojected into it first
// or taken as it is, a layer without one is named; --a_srs labels the
// result, --t_srs reprojects it with PROJ (checked against a reprojection
// made here with OGR on the expected coordinates); KML and GPX, which hold
// WGS 84 only, need the result's system; coordinates outside a system's
// area of use and outside the control points' area are counted.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include "apply/apply_error.h"
#include "apply/crs.h"
#include "apply/list_apply.h"
#include "apply/vector_apply.h"
#include "shift_fit.h"
#include "temp_folder.h"
#include "vector_fixtures.h"

namespace tp {
namespace {

using testsupport::Silent;
using testsupport::TempFolder;

// One point layer per (name, EPSG code or 0, GDAL x, y).
struct PointLayer {
  const char* name;
  int epsg;
  double x, y;
};

void writePoints(const std::string& path, const char* driverName, std::initializer_list<PointLayer> layers) {
  GDALAllRegister();
  std::unique_ptr<GDALDataset> ds(
      GetGDALDriverManager()->GetDriverByName(driverName)->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
  ASSERT_TRUE(ds);
  for (const PointLayer& p : layers) {
    OGRSpatialReference srs;
    if (p.epsg) {
      ASSERT_EQ(srs.importFromEPSG(p.epsg), OGRERR_NONE);
    }
    OGRLayer* layer = ds->CreateLayer(p.name, p.epsg ? &srs : nullptr, wkbPoint, nullptr);
    ASSERT_TRUE(layer);
    OGRFeature f(layer->GetLayerDefn());
    f.SetGeometryDirectly(new OGRPoint(p.x, p.y));
    ASSERT_EQ(layer->CreateFeature(&f), OGRERR_NONE);
  }
}

// (x, y) of EPSG:from in EPSG:to, GDAL order, by OGR here.
std::pair<double, double> reprojected(int from, int to, double x, double y) {
  OGRSpatialReference a, b;
  a.importFromEPSG(from);
  b.importFromEPSG(to);
  a.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  b.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  std::unique_ptr<OGRCoordinateTransformation> ct(OGRCreateCoordinateTransformation(&a, &b));
  EXPECT_TRUE(ct && ct->Transform(1, &x, &y));
  return {x, y};
}

class VectorCrs : public testing::Test {
 protected:
  // X = x + 1000, Y = y + 2000 fitted in EPSG:2176, the results in EPSG:2177.
  VectorCrs() {
    SavedFit f = testsupport::shiftFit();
    f.sourceCrs = "EPSG:2176";
    f.targetCrs = "EPSG:2177";
    t_ = std::make_unique<Transformation>(f);
  }
  VectorApplySummary apply(const std::string& in, const std::string& out, VectorApplyOptions o) {
    if (o.sourceCrs.empty()) o.sourceCrs = t_->fit().sourceCrs;
    Silent s;
    return applyToDataset(*t_, folder_.file(in), folder_.file(out), o, s);
  }
  std::unique_ptr<Transformation> t_;
  TempFolder folder_{"apply-crs"};
};

TEST_F(VectorCrs, ALayerInAnotherSystemIsRefusedUnlessReprojectedOrTakenAsItIs) {
  // A zone 5 point and a WGS 84 point near it (the WGS 84 layer's point is
  // 15.1 E 52.2 N); a layer without a system.
  writePoints(folder_.file("in.gpkg"), "GPKG",
              {{"strefa5", 2176, 5506000.0, 5784000.0}, {"wgs", 4326, 15.1, 52.2}, {"bez_ukladu", 0, 5506000.0, 5784000.0}});
  const std::vector<std::string> before = folder_.names();
  VectorApplyOptions o;
  o.resultCrs = "EPSG:2177";
  try {
    apply("in.gpkg", "out.gpkg", o);
    ADD_FAILURE() << "a WGS 84 layer went through a transformation fitted in EPSG:2176";
  } catch (const ApplyError& e) {
    EXPECT_EQ(e.exitStatus(), 2);
    const std::string m = e.what();
    EXPECT_NE(m.find("warstwa wgs"), std::string::npos) << m;
    EXPECT_NE(m.find("EPSG:4326"), std::string::npos) << m;
    EXPECT_NE(m.find("EPSG:2176"), std::string::npos) << m;
    EXPECT_NE(m.find("--reproject-input"), std::string::npos) << m;
  }
  EXPECT_EQ(folder_.names(), before);

  const auto [ex, ey] = reprojected(4326, 2176, 15.1, 52.2);
  const struct {
    LayerCrsPolicy policy;
    double x, y;          // the WGS 84 point before the shift, GDAL order
    const char* warning;  // a piece of its warning
  } cases[] = {{LayerCrsPolicy::Reproject, ex, ey, "przeliczona z układu EPSG:4326"},
               {LayerCrsPolicy::Ignore, 15.1, 52.2, "potraktowana jak układ pierwotny"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.warning);
    o.layerCrs = c.policy;
    const VectorApplySummary s = apply("in.gpkg", "out.gpkg", o);
    const std::string m = testsupport::messages(s);
    EXPECT_NE(m.find(c.warning), std::string::npos) << m;
    EXPECT_NE(m.find("warstwa bez_ukladu nie podaje układu odniesienia"), std::string::npos) << m;
    const std::vector<testsupport::Layer> out = testsupport::readLayers(folder_.file("out.gpkg"));
    ASSERT_EQ(out.size(), 3u);
    for (const testsupport::Layer& l : out) {
      EXPECT_EQ(l.srsCode, "2177") << l.name;
      ASSERT_EQ(l.features.size(), 1u);
      ASSERT_EQ(l.features[0].vertices.size(), 1u);
    }
    const testsupport::Vertex& w = out[1].features[0].vertices[0];
    EXPECT_NEAR(w.x, c.x + 2000, 1e-6);
    EXPECT_NEAR(w.y, c.y + 1000, 1e-6);
    EXPECT_NEAR(out[0].features[0].vertices[0].x, 5508000.0, 1e-9);
  }
}

TEST_F(VectorCrs, ADxfWithoutASystemIsNamed) {
  testsupport::writeFixture(folder_.file("in.dxf"), "DXF", true);
  const VectorApplySummary s = apply("in.dxf", "out.dxf", {});
  EXPECT_NE(testsupport::messages(s).find("warstwa entities nie podaje układu odniesienia"), std::string::npos)
      << testsupport::messages(s);
}

TEST_F(VectorCrs, TargetSystemReprojectsTheResultAndAssignedSystemLabelsIt) {
  // Zone 6 coordinates (x north 5 801 000, y east 6 502 000 after the shift).
  writePoints(folder_.file("in.gpkg"), "GPKG", {{"p", 2176, 6500000.0, 5800000.0}});
  VectorApplyOptions o;
  o.resultCrs = "EPSG:2177";
  o.reprojectTo = "EPSG:2180";
  apply("in.gpkg", "t.gpkg", o);
  const auto [ex, ey] = reprojected(2177, 2180, 6502000.0, 5801000.0);
  auto out = testsupport::readLayers(folder_.file("t.gpkg"));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].srsCode, "2180");
  ASSERT_EQ(out[0].features.at(0).vertices.size(), 1u);
  EXPECT_NEAR(out[0].features[0].vertices[0].x, ex, 1e-6);
  EXPECT_NEAR(out[0].features[0].vertices[0].y, ey, 1e-6);
  EXPECT_GT(std::fabs(ex - 6502000.0), 1000.0);  // a real reprojection, not a new label

  o.resultCrs = "EPSG:2178";  // --a_srs: the same coordinates under another label
  o.reprojectTo.clear();
  apply("in.gpkg", "a.gpkg", o);
  out = testsupport::readLayers(folder_.file("a.gpkg"));
  EXPECT_EQ(out.at(0).srsCode, "2178");
  EXPECT_EQ(out[0].features.at(0).vertices.at(0).x, 6502000.0);

  o.resultCrs.clear();  // a reprojection from nowhere
  o.reprojectTo = "EPSG:2180";
  try {
    apply("in.gpkg", "n.gpkg", o);
    ADD_FAILURE();
  } catch (const ApplyError& e) {
    EXPECT_EQ(e.exitStatus(), 2);
    EXPECT_NE(std::string(e.what()).find("--a_srs"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(std::filesystem::exists(folder_ / "n.gpkg"));
}

// KML, GPX and GeoJSON text sequences (RFC 8142) hold WGS 84 only.
TEST_F(VectorCrs, KmlAndGpxNeedTheSystemOfTheResultAndGetWgs84) {
  writePoints(folder_.file("in.gpkg"), "GPKG", {{"p", 2176, 6500000.0, 5800000.0}});
  const auto [lon, lat] = reprojected(2177, 4326, 6502000.0, 5801000.0);
  const std::pair<const char*, const char*> outputs[] = {{"out.kml", ""}, {"out.gpx", ""}, {"out.geojsonl", "GeoJSONSeq"}};
  for (const auto& [out, driver] : outputs) {
    SCOPED_TRACE(out);
    VectorApplyOptions o;
    o.driver = driver;
    try {
      apply("in.gpkg", out, o);
      ADD_FAILURE() << "written without a system";
    } catch (const ApplyError& e) {
      EXPECT_EQ(e.exitStatus(), 2);
      EXPECT_NE(std::string(e.what()).find("WGS 84"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(std::filesystem::exists(folder_ / out));
    o.resultCrs = "EPSG:2177";
    apply("in.gpkg", out, o);
    const std::vector<testsupport::Feature> f = testsupport::readAll(folder_.file(out));
    ASSERT_EQ(f.size(), 1u);
    ASSERT_EQ(f[0].vertices.size(), 1u);
    EXPECT_NEAR(f[0].vertices[0].x, lon, 1e-9);
    EXPECT_NEAR(f[0].vertices[0].y, lat, 1e-9);
  }
}

TEST_F(VectorCrs, CoordinatesOutsideTheAreaOfUseAndTheControlAreaAreCounted) {
  // The control points of the shift lie on the segment (0, 0)-(10, 0):
  // the area is that segment widened by 5 % of 10 m.  Zone 7 eastings
  // (7 4xx xxx) labelled as zone 6 (EPSG:2177) lie outside its area of use.
  writePoints(folder_.file("in.gpkg"), "GPKG",
              {{"blisko", 0, 0.2, 5.3}, {"daleko", 0, 3500.0, 4.0}, {"strefa7", 0, 7446000.0, 5750000.0}});
  VectorApplyOptions o;
  o.sourceCrs = "";  // no area of the primary system
  o.resultCrs = "EPSG:2177";
  const VectorApplySummary s = apply("in.gpkg", "out.gpkg", o);
  ASSERT_EQ(s.perLayer.size(), 3u);
  EXPECT_DOUBLE_EQ(static_cast<double>(s.margin), 0.5);
  EXPECT_EQ(s.perLayer[0].outsideControl, 0u);
  EXPECT_EQ(s.perLayer[1].outsideControl, 1u);
  EXPECT_EQ(s.perLayer[1].outsideControlFeatures, 1u);
  EXPECT_EQ(s.perLayer[2].outsideControl, 1u);
  EXPECT_EQ(s.outsideControl, 2u);
  EXPECT_EQ(s.perLayer[0].outsideTargetArea, 1u);  // (1005, 2000) is no zone 6 coordinate either
  EXPECT_EQ(s.perLayer[2].outsideTargetArea, 1u);
  const std::string m = testsupport::messages(s);
  EXPECT_NE(m.find("warstwa daleko: 1 wierzchołków (1 obiektów) poza obszarem punktów dostosowania"), std::string::npos)
      << m;
  EXPECT_NE(m.find("poza obszarem stosowania układu wyniku EPSG:2177"), std::string::npos) << m;

  o.margin = 4000;  // widened: all inside
  EXPECT_EQ(apply("in.gpkg", "out.gpkg", o).perLayer[1].outsideControl, 0u);
  o.margin = -1;
  o.outsideIsError = true;
  std::filesystem::remove(folder_ / "out.gpkg");
  try {
    apply("in.gpkg", "out.gpkg", o);
    ADD_FAILURE();
  } catch (const ApplyError& e) {
    EXPECT_EQ(e.exitStatus(), 2);
    EXPECT_NE(std::string(e.what()).find("--no-extrapolation"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(std::filesystem::exists(folder_ / "out.gpkg"));
}

TEST(ListExtrapolation, PointsOutsideTheControlAreaAreCountedAndCanBeAnError) {
  const Transformation t(testsupport::shiftFit());
  TempFolder f("apply-list-area");
  f.write("in.txt", "A 0 0\nB 5 0.4\nC 3500 4\nD -1 0\n");
  ListApplyOptions o;
  Silent s;
  const ListApplySummary r = applyToList(t, f.file("in.txt"), f.file("out.txt"), o, s);
  EXPECT_EQ(r.outside, 2u);
  ASSERT_EQ(r.firstOutside.size(), 2u);
  EXPECT_EQ(r.firstOutside[0].number, "C");
  EXPECT_EQ(r.firstOutside[0].line, 3u);
  EXPECT_EQ(r.firstOutside[1].number, "D");
  o.margin = 1;
  EXPECT_EQ(applyToList(t, f.file("in.txt"), f.file("out.txt"), o, s).outside, 1u);
  o.outsideIsError = true;
  try {
    applyToList(t, f.file("in.txt"), f.file("out2.txt"), o, s);
    ADD_FAILURE();
  } catch (const ApplyError& e) {
    EXPECT_EQ(e.exitStatus(), 2);
  }
  EXPECT_FALSE(std::filesystem::exists(f / "out2.txt"));
}

TEST(ListAreaOfUse, PointsOutsideTheSavedSystemsAreasAreCounted) {
  // Zone 6 (EPSG:2177) holds eastings about 6 500 000; the shift puts
  // y = 7 446 000 (zone 7) at 7 448 000 and y = 6 450 000 inside.
  SavedFit f = testsupport::shiftFit();
  f.sourceCrs = "EPSG:2177";
  f.targetCrs = "EPSG:2177";
  const Transformation t(f);
  TempFolder folder("apply-list-crs");
  folder.write("in.txt", "A 5800000 6450000\nB 5800000 7446000\n");
  ListApplyOptions o;
  o.sourceArea = crsArea(f.sourceCrs, "crs.source");
  o.targetArea = crsArea(f.targetCrs, "crs.target");
  ASSERT_TRUE(o.sourceArea.known && o.targetArea.known);
  Silent s;
  const ListApplySummary r = applyToList(t, folder.file("in.txt"), folder.file("out.txt"), o, s);
  EXPECT_EQ(r.outsideSourceArea, 1u);
  EXPECT_EQ(r.outsideTargetArea, 1u);
  EXPECT_FALSE(crsArea("", "").known);
}

}  // namespace
}  // namespace tp
