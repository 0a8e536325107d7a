#include "sheet_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>

#include <sys/wait.h>

#include <gdal_priv.h>

#include "cli/headless_run.h"

namespace tp::testsupport {

void Sheet::truth(double col, double row, double& north, double& east) const {
  const double pi = 3.14159265358979323846;
  north = 5750000.0 - 0.4995 * row + 0.0004 * col + a * std::sin(pi * col / width) * std::sin(pi * row / height);
  east = 7450000.0 + 0.5005 * col + 0.0003 * row + b * std::sin(2 * pi * col / width) * std::cos(pi * row / height);
}

std::vector<SheetPoint> gridPoints(const Sheet& s, int nx, int ny) {
  std::vector<SheetPoint> p;
  for (int i = 0; i < nx; ++i)
    for (int j = 0; j < ny; ++j)
      p.push_back({40 + (s.width - 80) * i / double(nx - 1), 40 + (s.height - 80) * j / double(ny - 1)});
  return p;
}

std::vector<SheetPoint> scatteredPoints(const Sheet& s, int n, unsigned seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<double> c(60, s.width - 60), r(60, s.height - 60);
  std::vector<SheetPoint> p;
  for (int i = 0; i < n; ++i) {
    const double col = c(g);
    p.push_back({col, r(g)});
  }
  return p;
}

void writeSheetLists(const TempFolder& folder, const Sheet& s, const std::vector<SheetPoint>& points, double noise) {
  std::mt19937 g(7);
  std::normal_distribution<double> e(0, noise > 0 ? noise : 1);
  std::string xy1, xy2;
  char line[160];
  for (std::size_t i = 0; i < points.size(); ++i) {
    double north, east;
    s.truth(points[i].col, points[i].row, north, east);
    if (noise > 0) {
      north += e(g);
      east += e(g);
    }
    std::snprintf(line, sizeof line, "%zu %.4f %.4f\n", 1000 + i, points[i].col, points[i].row);
    xy1 += line;
    std::snprintf(line, sizeof line, "%zu %.4f %.4f\n", 1000 + i, north, east);
    xy2 += line;
  }
  folder.write("xy1", xy1);
  folder.write("xy2", xy2);
}

void writeCoordinateRaster(const std::string& path, const Sheet& s,
                           const std::optional<std::array<double, 6>>& geotransform) {
  GDALAllRegister();
  GDALDriver* gtiff = GetGDALDriverManager()->GetDriverByName("GTiff");
  ASSERT_NE(gtiff, nullptr);
  GDALDataset* ds = gtiff->Create(path.c_str(), s.width, s.height, 2, GDT_Float64, nullptr);
  ASSERT_NE(ds, nullptr);
  std::vector<double> line(static_cast<std::size_t>(s.width));
  for (int r = 0; r < s.height; ++r) {
    for (int c = 0; c < s.width; ++c) line[static_cast<std::size_t>(c)] = c + 0.5;
    ASSERT_EQ(ds->GetRasterBand(1)->RasterIO(GF_Write, 0, r, s.width, 1, line.data(), s.width, 1, GDT_Float64, 0, 0),
              CE_None);
    for (int c = 0; c < s.width; ++c) line[static_cast<std::size_t>(c)] = r + 0.5;
    ASSERT_EQ(ds->GetRasterBand(2)->RasterIO(GF_Write, 0, r, s.width, 1, line.data(), s.width, 1, GDT_Float64, 0, 0),
              CE_None);
  }
  if (geotransform) ds->SetGeoTransform(const_cast<double*>(geotransform->data()));
  GDALClose(ds);
}

void fitAndSave(const TempFolder& folder, int model, int degree) {
  std::ostringstream out, err;
  const SaveRequest save{folder.file("t.json"), "", "EPSG:2177"};
  ASSERT_EQ(runHeadless(folder.path().string(), RunSettings{model, degree, 4}, 1, out, err, save), 0) << err.str();
}

std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string shellOutput(const std::string& command, int& exitStatus) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) {
    exitStatus = -1;
    return out;
  }
  char buf[4096];
  std::size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, got);
  const int st = ::pclose(p);
  exitStatus = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}

bool haveProgram(const char* name) {
  int st = 0;
  shellOutput(std::string("command -v ") + name + " >/dev/null 2>&1", st);
  return st == 0;
}

}  // namespace tp::testsupport
