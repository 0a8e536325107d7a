// Scanned sheets warped into GeoTIFFs, checked as their receivers read
// them: against gdalwarp -order N on the same control points with the
// correction off (the coordinate raster shows in every output pixel the
// source position the warp took, so the two warps are compared position by
// position); the check points of a distorted sheet nearer their true place
// with the Hausbrandt correction than through GDAL's first order; the
// output reopened with GDAL (bands, alpha, system, overviews, control
// points, compression); refusals and a cancel that leave nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include "apply/apply_job.h"
#include "apply/export_job.h"
#include "apply/saved_fit_json.h"
#include "sheet_fixture.h"

namespace tp {
namespace {

using testsupport::quoted;
using testsupport::Sheet;
using testsupport::shellOutput;
using testsupport::TempFolder;

struct Silent : Progress {
  void update(std::uint64_t, std::uint64_t, std::uint64_t) override {}
};

struct CancelAt : Progress {
  std::uint64_t at;
  mutable bool stop = false;
  explicit CancelAt(std::uint64_t a) : at(a) {}
  void update(std::uint64_t done, std::uint64_t, std::uint64_t) override {
    if (done >= at) stop = true;
  }
  bool cancelled() const override { return stop; }
};

ApplyOutcome warp(const TempFolder& f, const std::string& in, const std::string& out, bool correction,
                  bool pixels = true, Progress* progress = nullptr) {
  ApplyRequest r;
  r.transformation = f.file("t.json");
  r.in = f.file(in);
  r.out = f.file(out);
  r.hausbrandt = correction;
  r.pixels = pixels;
  r.maxError = 0;
  Silent quiet;
  return runApplyJob(r, progress ? *progress : quiet);
}

// A raster read whole: its bands as doubles, its geotransform.
struct Image {
  int width = 0, height = 0;
  double gt[6] = {};
  std::vector<std::vector<double>> bands;
  double at(int band, int col, int row) const {
    return bands[static_cast<std::size_t>(band)][static_cast<std::size_t>(row) * width + col];
  }
};

Image readImage(const std::string& path) {
  Image im;
  GDALAllRegister();
  GDALDataset* ds = GDALDataset::Open(path.c_str(), GDAL_OF_RASTER);
  EXPECT_NE(ds, nullptr) << path;
  if (!ds) return im;
  im.width = ds->GetRasterXSize();
  im.height = ds->GetRasterYSize();
  EXPECT_EQ(ds->GetGeoTransform(im.gt), CE_None);
  for (int b = 1; b <= ds->GetRasterCount(); ++b) {
    std::vector<double> v(static_cast<std::size_t>(im.width) * im.height);
    EXPECT_EQ(ds->GetRasterBand(b)->RasterIO(GF_Read, 0, 0, im.width, im.height, v.data(), im.width, im.height,
                                             GDT_Float64, 0, 0),
              CE_None);
    im.bands.push_back(std::move(v));
  }
  GDALClose(ds);
  return im;
}

// GDAL's own warp of the coordinate raster through its GCP polynomial of
// the given order on the exported control points, on the grid of `like`.
void gdalwarpOrder(const TempFolder& f, int order, const Image& like, const std::string& out) {
  ExportRequest r;
  r.transformation = f.file("t.json");
  r.gcp = f.file("punkty.gcp");
  r.axes = PrimaryAxes::Pixels;
  ASSERT_EQ(runExportJob(r).status, 0);
  int st = 0;
  std::string o = shellOutput("gdal_translate -q --optfile " + quoted(f.file("punkty.gcp")) + " -a_srs EPSG:2177 " +
                                  quoted(f.file("skan.tif")) + " " + quoted(f.file("gcp.tif")),
                              st);
  ASSERT_EQ(st, 0) << o;
  char grid[256];
  std::snprintf(grid, sizeof grid, " -te %.10f %.10f %.10f %.10f -ts %d %d ", like.gt[0],
                like.gt[3] + like.gt[5] * like.height, like.gt[0] + like.gt[1] * like.width, like.gt[3], like.width,
                like.height);
  o = shellOutput("gdalwarp -q -overwrite -order " + std::to_string(order) + " -et 0 -r bilinear -dstalpha" + grid +
                      quoted(f.file("gcp.tif")) + " " + quoted(f.file(out)),
                  st);
  ASSERT_EQ(st, 0) << o;
}

// The largest difference of the source positions of two warps of the
// coordinate raster, over the output pixels both filled whose source lies
// a pixel or more inside the sheet (where bilinear interpolation of the
// coordinates is exact).
double largestDifference(const Image& a, const Image& b, const Sheet& s, std::size_t& compared) {
  double worst = 0;
  compared = 0;
  for (int r = 0; r < a.height; ++r)
    for (int c = 0; c < a.width; ++c) {
      if (a.at(2, c, r) != 255 || b.at(2, c, r) != 255) continue;
      const double col = a.at(0, c, r), row = a.at(1, c, r);
      if (col < 1 || row < 1 || col > s.width - 1 || row > s.height - 1) continue;
      ++compared;
      worst = std::max({worst, std::fabs(col - b.at(0, c, r)), std::fabs(row - b.at(1, c, r))});
    }
  return worst;
}

// Without the correction the warp is the general polynomial's, as
// gdalwarp -order N warps with the same control points: the source
// positions agree within 0.01 px for orders 1 to 3.  (gdalwarp inverts
// through a second polynomial fitted to the points the other way, the
// program through the exact inverse of its model; on this sheet the two
// differ by the figures printed.)
TEST(RasterApply, WithoutTheCorrectionMatchesGdalwarpOrderN) {
  if (!testsupport::haveProgram("gdalwarp") || !testsupport::haveProgram("gdal_translate"))
    GTEST_SKIP() << "no gdalwarp (gdal-bin)";
  const Sheet sheet;
  for (int order = 1; order <= 3; ++order) {
    TempFolder f("raster-order");
    testsupport::writeSheetLists(f, sheet, testsupport::gridPoints(sheet, 6, 5), 0.02);
    testsupport::fitAndSave(f, 2, order);
    testsupport::writeCoordinateRaster(f.file("skan.tif"), sheet);
    const ApplyOutcome o = warp(f, "skan.tif", "wynik.tif", false);
    ASSERT_EQ(o.status, 0) << o.problems[0];
    const Image ours = readImage(f.file("wynik.tif"));
    gdalwarpOrder(f, order, ours, "gdal.tif");
    const Image gdal = readImage(f.file("gdal.tif"));
    ASSERT_EQ(ours.bands.size(), 3u);
    ASSERT_EQ(gdal.bands.size(), 3u);
    std::size_t compared = 0;
    const double worst = largestDifference(ours, gdal, sheet, compared);
    EXPECT_GT(compared, 0.9 * sheet.width * sheet.height) << "order " << order;
    EXPECT_LT(worst, 0.01) << "order " << order;
    std::printf("order %d: largest difference of source positions from gdalwarp %.2e px over %zu pixels\n", order,
                worst, compared);
  }
}

// The check points of the distorted sheet, where each warp puts them: the
// output's value at a point's true place is the source position the warp
// took for it, which differs from the point's own by the warp's error
// there (in metres through the sheet's derivative).
double checkRms(const Image& im, const Sheet& s, const std::vector<testsupport::SheetPoint>& checks, int& used) {
  double sum = 0;
  used = 0;
  for (const auto& p : checks) {
    double north, east;
    s.truth(p.col, p.row, north, east);
    // Output pixel coordinates of the true place, the centres at + 0.5.
    const double P = (east - im.gt[0]) / im.gt[1] - 0.5, L = (north - im.gt[3]) / im.gt[5] - 0.5;
    const int c0 = static_cast<int>(std::floor(P)), r0 = static_cast<int>(std::floor(L));
    if (c0 < 0 || r0 < 0 || c0 + 1 >= im.width || r0 + 1 >= im.height) continue;
    const double u = P - c0, v = L - r0;
    bool filled = true;
    double col = 0, row = 0;
    for (int k = 0; k < 4; ++k) {
      const int c = c0 + (k & 1), r = r0 + (k >> 1);
      const double w = ((k & 1) ? u : 1 - u) * ((k >> 1) ? v : 1 - v);
      filled = filled && im.at(2, c, r) == 255;
      col += w * im.at(0, c, r);
      row += w * im.at(1, c, r);
    }
    if (!filled) continue;
    double n1, e1, n2, e2;
    s.truth(p.col + 1, p.row, n1, e1);
    s.truth(p.col, p.row + 1, n2, e2);
    const double dc = p.col - col, dr = p.row - row;
    const double dn = (n1 - north) * dc + (n2 - north) * dr, de = (e1 - east) * dc + (e2 - east) * dr;
    sum += dn * dn + de * de;
    ++used;
  }
  return used ? std::sqrt(sum / used) : 0;
}

// A sheet whose paper is distorted smoothly (0.4 and 0.3 m): the affine
// model with the Hausbrandt correction puts the 120 check points nearer
// their true place than GDAL's first order on the same 30 control points
// (the figures are printed; the affine model alone is GDAL's).
TEST(RasterApply, TheCorrectionBringsTheCheckPointsNearer) {
  if (!testsupport::haveProgram("gdalwarp") || !testsupport::haveProgram("gdal_translate"))
    GTEST_SKIP() << "no gdalwarp (gdal-bin)";
  const Sheet sheet;
  TempFolder f("raster-check");
  testsupport::writeSheetLists(f, sheet, testsupport::gridPoints(sheet, 6, 5), 0.02);
  testsupport::fitAndSave(f, 2, 1);
  testsupport::writeCoordinateRaster(f.file("skan.tif"), sheet);
  ASSERT_EQ(warp(f, "skan.tif", "z_korekta.tif", true).status, 0);
  ASSERT_EQ(warp(f, "skan.tif", "bez_korekty.tif", false).status, 0);
  const Image corrected = readImage(f.file("z_korekta.tif"));
  gdalwarpOrder(f, 1, corrected, "gdal.tif");
  const std::vector<testsupport::SheetPoint> checks = testsupport::scatteredPoints(sheet, 120, 11);
  int used1 = 0, used2 = 0, used3 = 0;
  const double ours = checkRms(corrected, sheet, checks, used1);
  const double plain = checkRms(readImage(f.file("bez_korekty.tif")), sheet, checks, used2);
  const double gdal = checkRms(readImage(f.file("gdal.tif")), sheet, checks, used3);
  std::printf("check RMS: with the Hausbrandt correction %.3f m, without %.3f m, gdalwarp -order 1 %.3f m (%d points)\n",
              ours, plain, gdal, used1);
  ASSERT_EQ(used1, 120);
  ASSERT_EQ(used3, 120);
  EXPECT_NEAR(plain, gdal, 0.005);
  EXPECT_LT(ours, 0.75 * gdal);
}

// An RGB scan (PNG, no georeference) as its receiver reads the GeoTIFF:
// four bands with alpha, tiled and DEFLATE-compressed, EPSG:2177,
// overviews, the model, the correction and every control point in the
// metadata; the same sheet georeferenced in its own system gives the same
// positions as through its pixels.
TEST(RasterApply, TheGeoTiffHoldsWhatItShould) {
  const Sheet sheet;
  TempFolder f("raster-rgb");
  const auto points = testsupport::gridPoints(sheet, 4, 4);
  testsupport::writeSheetLists(f, sheet, points, 0.02);
  testsupport::fitAndSave(f, 1, 1);
  {
    GDALAllRegister();
    GDALDriver* mem = GetGDALDriverManager()->GetDriverByName("MEM");
    GDALDataset* ds = mem->Create("", sheet.width, sheet.height, 3, GDT_Byte, nullptr);
    std::vector<GByte> v(static_cast<std::size_t>(sheet.width) * sheet.height);
    for (int b = 1; b <= 3; ++b) {
      for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<GByte>((i * b) % 251);
      ASSERT_EQ(ds->GetRasterBand(b)->RasterIO(GF_Write, 0, 0, sheet.width, sheet.height, v.data(), sheet.width,
                                               sheet.height, GDT_Byte, 0, 0),
                CE_None);
      ds->GetRasterBand(b)->SetColorInterpretation(b == 1 ? GCI_RedBand : b == 2 ? GCI_GreenBand : GCI_BlueBand);
    }
    GDALDataset* png = GetGDALDriverManager()->GetDriverByName("PNG")->CreateCopy(f.file("skan.png").c_str(), ds,
                                                                                   FALSE, nullptr, nullptr, nullptr);
    ASSERT_NE(png, nullptr);
    GDALClose(png);
    GDALClose(ds);
  }
  const ApplyOutcome o = warp(f, "skan.png", "skan_2000.tif", true);
  ASSERT_EQ(o.status, 0) << o.problems[0];
  EXPECT_NE(o.summary.find("Zapisano"), std::string::npos);
  GDALDataset* ds = GDALDataset::Open(f.file("skan_2000.tif").c_str(), GDAL_OF_RASTER);
  ASSERT_NE(ds, nullptr);
  ASSERT_EQ(ds->GetRasterCount(), 4);
  EXPECT_EQ(ds->GetRasterBand(1)->GetColorInterpretation(), GCI_RedBand);
  EXPECT_EQ(ds->GetRasterBand(4)->GetColorInterpretation(), GCI_AlphaBand);
  EXPECT_GE(ds->GetRasterBand(1)->GetOverviewCount(), 2);
  EXPECT_STREQ(ds->GetMetadataItem("COMPRESSION", "IMAGE_STRUCTURE"), "DEFLATE");
  int bx = 0, by = 0;
  ds->GetRasterBand(1)->GetBlockSize(&bx, &by);
  EXPECT_EQ(bx, 256);
  const OGRSpatialReference* srs = ds->GetSpatialRef();
  ASSERT_NE(srs, nullptr);
  EXPECT_STREQ(srs->GetAuthorityName(nullptr), "EPSG");
  EXPECT_STREQ(srs->GetAuthorityCode(nullptr), "2177");
  EXPECT_STREQ(ds->GetMetadataItem("TRANSFORMACJA_MODEL"), "konforemna stopnia 1");
  EXPECT_STREQ(ds->GetMetadataItem("TRANSFORMACJA_KOREKTA"), "Hausbrandta");
  const SavedFit fit = loadSavedFit(f.file("t.json"));
  for (std::size_t i = 0; i < points.size(); ++i) {
    const char* item = ds->GetMetadataItem(("PUNKT_" + std::to_string(i + 1)).c_str(), "PUNKTY_DOSTOSOWANIA");
    ASSERT_NE(item, nullptr) << i;
    double c, r, e, n;
    char name[32] = {};
    ASSERT_EQ(std::sscanf(item, "%lf;%lf;%lf;%lf;%31s", &c, &r, &e, &n, name), 5) << item;
    EXPECT_EQ(c, static_cast<double>(fit.points[i].x1));
    EXPECT_EQ(r, static_cast<double>(fit.points[i].y1));
    EXPECT_EQ(e, static_cast<double>(fit.points[i].y2));
    EXPECT_EQ(n, static_cast<double>(fit.points[i].x2));
    EXPECT_EQ(fit.points[i].name, name);
  }
  GDALClose(ds);

  // The same scan in the sheet's own system, east' = 0.5 col, north' =
  // 400 - 0.5 row, its control points measured there: a similarity of the
  // pixels, which the conformal model and the correction follow exactly.
  TempFolder px("raster-pixels"), sheetSystem("raster-sheet");
  std::string xy1, xy2, sheet1;
  int n = 0;
  for (const int col : {40, 340, 660, 960})
    for (const int row : {40, 260, 480, 710}) {
      double north, east;
      sheet.truth(col, row, north, east);
      char line[160];
      std::snprintf(line, sizeof line, "%d %d %d\n", ++n, col, row);
      xy1 += line;
      std::snprintf(line, sizeof line, "%d %.1f %.1f\n", n, 400 - 0.5 * row, 0.5 * col);
      sheet1 += line;
      std::snprintf(line, sizeof line, "%d %.4f %.4f\n", n, north, east);
      xy2 += line;
    }
  px.write("xy1", xy1);
  px.write("xy2", xy2);
  sheetSystem.write("xy1", sheet1);
  sheetSystem.write("xy2", xy2);
  testsupport::fitAndSave(px, 1, 1);
  testsupport::fitAndSave(sheetSystem, 1, 1);
  testsupport::writeCoordinateRaster(px.file("skan.tif"), sheet);
  testsupport::writeCoordinateRaster(sheetSystem.file("arkusz.tif"), sheet, std::array<double, 6>{0, 0.5, 0, 400, 0, -0.5});
  ASSERT_EQ(warp(px, "skan.tif", "wynik.tif", true).status, 0);
  ASSERT_EQ(warp(sheetSystem, "arkusz.tif", "wynik.tif", true, false).status, 0);
  const Image viaPixels = readImage(px.file("wynik.tif")), viaSheet = readImage(sheetSystem.file("wynik.tif"));
  ASSERT_EQ(viaSheet.width, viaPixels.width);
  ASSERT_EQ(viaSheet.height, viaPixels.height);
  std::size_t compared = 0;
  EXPECT_LT(largestDifference(viaSheet, viaPixels, sheet, compared), 1e-6);
  EXPECT_GT(compared, 0u);
}

// A scan without georeference and without --pixels, an output that is no
// GeoTIFF, and a cancel: the status, a Polish message, nothing at --out
// and nothing left beside it.
TEST(RasterApply, RefusalsAndACancelLeaveNothing) {
  const Sheet sheet;
  TempFolder f("raster-refused");
  testsupport::writeSheetLists(f, sheet, testsupport::gridPoints(sheet, 3, 3), 0.02);
  testsupport::fitAndSave(f, 1, 1);
  testsupport::writeCoordinateRaster(f.file("skan.tif"), sheet);
  const std::vector<std::string> before = f.names();

  ApplyOutcome o = warp(f, "skan.tif", "wynik.tif", true, false);
  EXPECT_EQ(o.status, 2);
  ASSERT_FALSE(o.problems.empty());
  EXPECT_NE(o.problems[0].find("--pixels"), std::string::npos) << o.problems[0];

  o = warp(f, "skan.tif", "wynik.png", true);
  EXPECT_EQ(o.status, 2);
  ASSERT_FALSE(o.problems.empty());
  EXPECT_NE(o.problems[0].find(".tif"), std::string::npos) << o.problems[0];

  CancelAt cancel(300);
  o = warp(f, "skan.tif", "wynik.tif", true, true, &cancel);
  EXPECT_EQ(o.status, 1);
  EXPECT_TRUE(o.cancelled);
  EXPECT_EQ(f.names(), before);
}

}  // namespace
}  // namespace tp
