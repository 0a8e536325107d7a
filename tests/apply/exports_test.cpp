// The exports for other programs, read by those programs: the PROJ
// pipeline run by cct against the program's own output without the
// correction, the GCP list read by gdaltransform and gdal_translate, the
// .points file as the QGIS georeferencer reads it (its system parsed by
// GDAL), the world file read by GDAL beside a raster.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <vector>

#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include "apply/apply_job.h"
#include "apply/export_job.h"
#include "apply/model_pipeline.h"
#include "apply/saved_fit_json.h"
#include "apply/transformation.h"
#include "apply_fixtures.h"
#include "sheet_fixture.h"

namespace tp {
namespace {

using testsupport::quoted;
using testsupport::shellOutput;
using testsupport::TempFolder;

struct Silent : Progress {
  void update(std::uint64_t, std::uint64_t, std::uint64_t) override {}
};

struct Xy {
  double a, b;
};

// The numbers of columns c1 and c2 (from 1) of every line with at least
// that many blank-separated fields.
std::vector<Xy> columns(const std::string& text, int c1, int c2) {
  std::vector<Xy> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::vector<std::string> fields;
    for (std::string w; f >> w;) fields.push_back(w);
    if (static_cast<int>(fields.size()) < std::max(c1, c2)) continue;
    out.push_back({std::stod(fields[c1 - 1]), std::stod(fields[c2 - 1])});
  }
  return out;
}

// The program's list output without the correction, every digit it has.
std::string applyWithoutCorrection(const TempFolder& f, const std::string& in, const std::string& out) {
  ApplyRequest r;
  r.transformation = f.file("t.json");
  r.in = f.file(in);
  r.out = f.file(out);
  r.hausbrandt = false;
  r.decimals = 9;
  Silent quiet;
  const ApplyOutcome o = runApplyJob(r, quiet);
  EXPECT_EQ(o.status, 0) << (o.problems.empty() ? "" : o.problems[0]);
  return f.read(out);
}

ApplyOutcome exportFiles(ExportRequest r) {
  const ApplyOutcome o = runExportJob(r);
  return o;
}

void saveExample(const TempFolder& f, int model, int degree, const std::string& targetCrs = "EPSG:2177") {
  RunWorkspace ws;
  SavedFit fit = testsupport::runExample("powiat", f, RunSettings{model, degree, 4}, ws);
  ASSERT_GT(fit.unknowns, 0);
  fit.targetCrs = targetCrs;
  writeSavedFit(fit, f.file("t.json"));
}

struct ModelCase {
  int model, degree;
};

class PipelineThroughCct : public ::testing::TestWithParam<ModelCase> {};

// Every model and degree as one affine step or a polynomial of PROJ: cct
// gives every point of the example's 2 000 within 1e-8 m of what --apply
// --no-hausbrandt writes (measured: 2.8e-9 m at most, the two roundings
// to 9 decimals included).
TEST_P(PipelineThroughCct, AgreesWithTheProgramWithoutTheCorrection) {
  if (!testsupport::haveProgram("cct")) GTEST_SKIP() << "no cct (proj-bin)";
  const ModelCase c = GetParam();
  TempFolder f("export-cct");
  saveExample(f, c.model, c.degree);
  ExportRequest r;
  r.transformation = f.file("t.json");
  r.pipeline = f.file("model.proj");
  const ApplyOutcome o = exportFiles(r);
  ASSERT_EQ(o.status, 0) << o.problems[0];
  EXPECT_NE(f.read("model.proj").find("bez korekty Hausbrandta"), std::string::npos);
  const std::vector<Xy> program = columns(applyWithoutCorrection(f, "xy1", "wynik"), 2, 3);
  int st = 0;
  const std::string cct = shellOutput("cct -d 9 -c 2,3 -z 0 -t 0 @" + quoted(f.file("model.proj")) + " " +
                                          quoted(f.file("xy1")),
                                      st);
  ASSERT_EQ(st, 0) << cct;
  const std::vector<Xy> proj = columns(cct, 1, 2);
  ASSERT_EQ(proj.size(), 2000u);
  ASSERT_EQ(program.size(), proj.size());
  double worst = 0;
  for (std::size_t i = 0; i < proj.size(); ++i)
    worst = std::max({worst, std::fabs(proj[i].a - program[i].a), std::fabs(proj[i].b - program[i].b)});
  EXPECT_LT(worst, 1e-8) << "model " << c.model << " degree " << c.degree;
}

INSTANTIATE_TEST_SUITE_P(Models, PipelineThroughCct,
                         ::testing::Values(ModelCase{1, 1}, ModelCase{1, 2}, ModelCase{1, 5}, ModelCase{1, 9},
                                           ModelCase{2, 1}, ModelCase{2, 2}, ModelCase{2, 4}, ModelCase{3, 1}),
                         [](const auto& info) {
                           return "model" + std::to_string(info.param.model) + "degree" +
                                  std::to_string(info.param.degree);
                         });

TEST(PipelineTitle, NamesTheCorrectionItLeavesOut) {
  SavedFit f = testsupport::shiftFit();
  EXPECT_NE(projPipeline(f).find("bez korekty Hausbrandta\""), std::string::npos);
  f.correction.recorded = true;
  f.correction.kind = 2;
  const std::string p = projPipeline(f);
  EXPECT_EQ(p.find("Hausbrandta"), std::string::npos) << p;
  EXPECT_NE(p.find("bez korekty kolokacji"), std::string::npos) << p;
}

// The GCP list as gdaltransform reads it (--optfile): its polynomial of
// order N on the control points is the program's general polynomial of
// degree N (both least squares on the same points), within 1e-6 m.
TEST(GcpList, GdaltransformFitsTheSamePolynomial) {
  if (!testsupport::haveProgram("gdaltransform")) GTEST_SKIP() << "no gdaltransform (gdal-bin)";
  for (int degree = 1; degree <= 3; ++degree) {
    TempFolder f("export-gcp");
    saveExample(f, 2, degree);
    ExportRequest r;
    r.transformation = f.file("t.json");
    r.gcp = f.file("punkty.gcp");
    ASSERT_EQ(exportFiles(r).status, 0);
    const std::vector<Xy> program = columns(applyWithoutCorrection(f, "xy1", "wynik"), 2, 3);
    // gdaltransform takes (east, north): columns 3 and 2 of xy1.
    std::string input;
    for (const Xy& p : columns(f.read("xy1"), 3, 2)) input += std::to_string(p.a) + " " + std::to_string(p.b) + "\n";
    f.write("en", input);
    int st = 0;
    const std::string out = shellOutput("gdaltransform -output_xy --optfile " + quoted(f.file("punkty.gcp")) +
                                            " -order " + std::to_string(degree) + " < " + quoted(f.file("en")),
                                        st);
    ASSERT_EQ(st, 0) << out;
    // std::to_string kept 6 decimals of the input, so the program is asked
    // again at exactly those points.
    std::string list;
    const std::vector<Xy> en = columns(input, 1, 2);
    for (std::size_t i = 0; i < en.size(); ++i) {
      char line[128];
      std::snprintf(line, sizeof line, "P%zu %.6f %.6f\n", i, en[i].b, en[i].a);
      list += line;
    }
    f.write("ne", list);
    const std::vector<Xy> expected = columns(applyWithoutCorrection(f, "ne", "ne_wynik"), 2, 3);
    const std::vector<Xy> gdal = columns(out, 1, 2);
    ASSERT_EQ(gdal.size(), expected.size());
    ASSERT_EQ(program.size(), expected.size());
    double worst = 0;
    for (std::size_t i = 0; i < gdal.size(); ++i)
      worst = std::max({worst, std::fabs(gdal[i].a - expected[i].b), std::fabs(gdal[i].b - expected[i].a)});
    EXPECT_LT(worst, 1e-6) << "degree " << degree;
  }
}

// Pixel coordinates: gdal_translate puts the list on a raster as its GCPs,
// which GDAL reads back as they were measured.
TEST(GcpList, GdalTranslateAttachesThePixelPointsToARaster) {
  if (!testsupport::haveProgram("gdal_translate")) GTEST_SKIP() << "no gdal_translate (gdal-bin)";
  TempFolder f("export-gcp-raster");
  const testsupport::Sheet sheet;
  const std::vector<testsupport::SheetPoint> points = testsupport::gridPoints(sheet, 4, 3);
  testsupport::writeSheetLists(f, sheet, points, 0.02);
  testsupport::fitAndSave(f, 1, 1);
  testsupport::writeCoordinateRaster(f.file("skan.tif"), sheet);
  ExportRequest r;
  r.transformation = f.file("t.json");
  r.gcp = f.file("punkty.gcp");
  r.axes = PrimaryAxes::Pixels;
  ASSERT_EQ(exportFiles(r).status, 0);
  int st = 0;
  const std::string out = shellOutput("gdal_translate -q --optfile " + quoted(f.file("punkty.gcp")) +
                                          " -a_srs EPSG:2177 " + quoted(f.file("skan.tif")) + " " +
                                          quoted(f.file("gcp.tif")),
                                      st);
  ASSERT_EQ(st, 0) << out;
  GDALAllRegister();
  GDALDataset* ds = GDALDataset::Open(f.file("gcp.tif").c_str(), GDAL_OF_RASTER);
  ASSERT_NE(ds, nullptr);
  ASSERT_EQ(ds->GetGCPCount(), static_cast<int>(points.size()));
  const SavedFit fit = loadSavedFit(f.file("t.json"));
  for (int i = 0; i < ds->GetGCPCount(); ++i) {
    const GDAL_GCP& g = ds->GetGCPs()[i];
    const SavedControlPoint& p = fit.points[static_cast<std::size_t>(i)];
    EXPECT_EQ(g.dfGCPPixel, static_cast<double>(p.x1));
    EXPECT_EQ(g.dfGCPLine, static_cast<double>(p.y1));
    EXPECT_EQ(g.dfGCPX, static_cast<double>(p.y2));
    EXPECT_EQ(g.dfGCPY, static_cast<double>(p.x2));
  }
  GDALClose(ds);
}

std::vector<std::vector<std::string>> csvRows(const std::string& text, std::string& crsLine) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("#CRS: ", 0) == 0) {
      crsLine = line.substr(6);
      continue;
    }
    std::vector<std::string> cells;
    std::istringstream l(line);
    for (std::string c; std::getline(l, c, ',');) cells.push_back(c);
    rows.push_back(cells);
  }
  return rows;
}

// The .points file: the header QGIS looks for, the target system as WKT
// that GDAL reads as EPSG:2177, map coordinates east and north, the
// source's rows counted upwards as QGIS counts them, every point enabled.
TEST(QgisPoints, HoldThePointsAsTheGeoreferencerReadsThem) {
  TempFolder f("export-points");
  const testsupport::Sheet sheet;
  testsupport::writeSheetLists(f, sheet, testsupport::gridPoints(sheet, 3, 3), 0.02);
  testsupport::fitAndSave(f, 1, 1);
  for (const PrimaryAxes axes : {PrimaryAxes::Pixels, PrimaryAxes::Survey}) {
    ExportRequest r;
    r.transformation = f.file("t.json");
    r.points = f.file("skan.tif.points");
    r.axes = axes;
    const ApplyOutcome o = exportFiles(r);
    ASSERT_EQ(o.status, 0) << o.problems[0];
    std::string crs;
    const auto rows = csvRows(f.read("skan.tif.points"), crs);
    OGRSpatialReference read, expected;
    ASSERT_EQ(read.SetFromUserInput(crs.c_str()), OGRERR_NONE) << crs;
    ASSERT_EQ(expected.importFromEPSG(2177), OGRERR_NONE);
    EXPECT_TRUE(read.IsSame(&expected));
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"mapX", "mapY", "sourceX", "sourceY", "enable", "dX", "dY", "residual"}));
    const SavedFit fit = loadSavedFit(f.file("t.json"));
    for (std::size_t i = 1; i < rows.size(); ++i) {
      const SavedControlPoint& p = fit.points[i - 1];
      ASSERT_EQ(rows[i].size(), 8u);
      EXPECT_EQ(std::stod(rows[i][0]), static_cast<double>(p.y2));
      EXPECT_EQ(std::stod(rows[i][1]), static_cast<double>(p.x2));
      if (axes == PrimaryAxes::Pixels) {
        EXPECT_EQ(std::stod(rows[i][2]), static_cast<double>(p.x1));
        EXPECT_EQ(std::stod(rows[i][3]), -static_cast<double>(p.y1));
      } else {
        EXPECT_EQ(std::stod(rows[i][2]), static_cast<double>(p.y1));
        EXPECT_EQ(std::stod(rows[i][3]), static_cast<double>(p.x1));
      }
      EXPECT_EQ(rows[i][4], "1");
    }
  }
}

// Where GDAL puts the centre of pixel (col, row) of a raster beside which
// the world file lies.
void gdalPosition(const std::string& raster, double col, double row, double& east, double& north) {
  GDALAllRegister();
  GDALDataset* ds = GDALDataset::Open(raster.c_str(), GDAL_OF_RASTER);
  ASSERT_NE(ds, nullptr);
  double gt[6];
  ASSERT_EQ(ds->GetGeoTransform(gt), CE_None);
  GDALClose(ds);
  east = gt[0] + gt[1] * (col + 0.5) + gt[2] * (row + 0.5);
  north = gt[3] + gt[4] * (col + 0.5) + gt[5] * (row + 0.5);
}

// The world file of the affine models as GDAL reads it: every pixel where
// the model without its correction puts it (1e-6 m); for a scan measured
// in pixels, and for a raster georeferenced in the primary system by its
// own world file.
TEST(WorldFile, GdalPutsThePixelsWhereTheModelDoes) {
  const testsupport::Sheet sheet;
  for (const int model : {1, 2, 3}) {
    {
      TempFolder f("export-world");
      testsupport::writeSheetLists(f, sheet, testsupport::gridPoints(sheet, 3, 3), 0.02);
      testsupport::fitAndSave(f, model, 1);
      testsupport::writeCoordinateRaster(f.file("skan.tif"), sheet);
      ExportRequest r;
      r.transformation = f.file("t.json");
      r.world = f.file("skan.tfw");
      r.axes = PrimaryAxes::Pixels;
      ASSERT_EQ(exportFiles(r).status, 0);
      const Transformation t(loadSavedFit(f.file("t.json")));
      for (const auto& [col, row] : {std::pair{0, 0}, std::pair{999, 0}, std::pair{417, 333}, std::pair{999, 749}}) {
        double east = 0, north = 0;
        gdalPosition(f.file("skan.tif"), col, row, east, north);
        const long double x = col + 0.5L, y = row + 0.5L;
        long double X, Y;
        t.transform(1, &x, &y, &X, &Y, nullptr, nullptr, false);
        EXPECT_NEAR(north, static_cast<double>(X), 1e-6) << "model " << model;
        EXPECT_NEAR(east, static_cast<double>(Y), 1e-6) << "model " << model;
      }
    }
    {
      // The sheet's own system: east' = 0.5 col, north' = 400 - 0.5 row.
      TempFolder f("export-world-sheet");
      std::string xy1, xy2;
      int n = 0;
      for (const auto& p : testsupport::gridPoints(sheet, 3, 3)) {
        double north, east;
        sheet.truth(p.col, p.row, north, east);
        xy1 += std::to_string(++n) + " " + std::to_string(400 - 0.5 * p.row) + " " + std::to_string(0.5 * p.col) + "\n";
        xy2 += std::to_string(n) + " " + std::to_string(north) + " " + std::to_string(east) + "\n";
      }
      f.write("xy1", xy1);
      f.write("xy2", xy2);
      testsupport::fitAndSave(f, model, 1);
      testsupport::writeCoordinateRaster(f.file("arkusz.tif"), sheet);
      f.write("arkusz_lokalny.tfw", "0.5\n0\n0\n-0.5\n0.25\n399.75\n");
      ExportRequest r;
      r.transformation = f.file("t.json");
      r.world = f.file("arkusz.tfw");
      r.sourceWorld = f.file("arkusz_lokalny.tfw");
      ASSERT_EQ(exportFiles(r).status, 0);
      const Transformation t(loadSavedFit(f.file("t.json")));
      for (const auto& [col, row] : {std::pair{0, 0}, std::pair{999, 749}, std::pair{250, 600}}) {
        double east = 0, north = 0;
        gdalPosition(f.file("arkusz.tif"), col, row, east, north);
        const long double x = 400 - 0.5L * (row + 0.5L), y = 0.5L * (col + 0.5L);
        long double X, Y;
        t.transform(1, &x, &y, &X, &Y, nullptr, nullptr, false);
        EXPECT_NEAR(north, static_cast<double>(X), 1e-6) << "model " << model;
        EXPECT_NEAR(east, static_cast<double>(Y), 1e-6) << "model " << model;
      }
    }
  }
}

// Refusals write nothing: a world file of a model that is not affine, a
// world file of a survey system without the raster's own, an output that
// is the transformation itself; and a refusal leaves out every file of
// the request, those it could have written too.
TEST(Exports, RefusalsWriteNothing) {
  TempFolder f("export-refused");
  saveExample(f, 1, 2);
  const std::string json = f.read("t.json");
  struct Case {
    const char* name;
    ExportRequest request;
    const char* message;
  };
  ExportRequest notAffine;
  notAffine.world = f.file("a.wld");
  notAffine.pipeline = f.file("a.proj");
  notAffine.axes = PrimaryAxes::Pixels;
  ExportRequest itself;
  itself.pipeline = f.file("t.json");
  ExportRequest nothing;
  const Case cases[] = {{"not affine", notAffine, "tylko przekształcenie afiniczne"},
                        {"the transformation", itself, "to plik transformacji"},
                        {"no output", nothing, "co najmniej jednej"}};
  for (Case c : cases) {
    c.request.transformation = f.file("t.json");
    const ApplyOutcome o = exportFiles(c.request);
    EXPECT_EQ(o.status, 2) << c.name;
    ASSERT_FALSE(o.problems.empty()) << c.name;
    EXPECT_NE(o.problems[0].find(c.message), std::string::npos) << c.name << ": " << o.problems[0];
  }
  EXPECT_EQ(f.read("t.json"), json);
  EXPECT_FALSE(std::filesystem::exists(f / "a.wld"));
  EXPECT_FALSE(std::filesystem::exists(f / "a.proj"));

  TempFolder g("export-refused-survey");
  saveExample(g, 1, 1);
  ExportRequest survey;
  survey.transformation = g.file("t.json");
  survey.world = g.file("a.wld");
  const ApplyOutcome o = exportFiles(survey);
  EXPECT_EQ(o.status, 2);
  EXPECT_FALSE(std::filesystem::exists(g / "a.wld"));
}

}  // namespace
}  // namespace tp
