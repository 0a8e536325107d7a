// A synthetic scanned map sheet for the raster and export tests, and the
// outside programs (cct, gdal_translate, gdalwarp, gdaltransform) run as a
// user runs them.
//
// The sheet: W x H pixels at about 0.5 m; a source position (col, row)
// (GDAL's pixel coordinates) lies in the world at
//   north = 5 750 000 - 0.4995 row + 0.0004 col + A sin(pi col / W) sin(pi row / H)
//   east  = 7 450 000 + 0.5005 col + 0.0003 row + B sin(2 pi col / W) cos(pi row / H)
// (metres, zone 7 of PL-2000): an affine scan with a smooth distortion of
// the paper, amplitudes A and B (0.4 and 0.3 m).  The coordinate raster has
// two Float64 bands holding col and row of every pixel's centre, so that a
// bilinear warp of it shows in every output pixel the source position the
// warp took (bilinear interpolation is exact on a linear function).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace tp::testsupport {

struct Sheet {
  int width = 1000, height = 750;
  double a = 0.4, b = 0.3;
  void truth(double col, double row, double& north, double& east) const;
};

struct SheetPoint {
  double col, row;
};

// nx x ny control points on a grid inside the sheet (a margin of 40 px).
std::vector<SheetPoint> gridPoints(const Sheet& s, int nx, int ny);
// n points spread inside the sheet (a fixed pseudo-random draw).
std::vector<SheetPoint> scatteredPoints(const Sheet& s, int n, unsigned seed);

// xy1 (number col row) and xy2 (number north east, with Gaussian noise of
// the given standard deviation, a fixed draw) in the folder.
void writeSheetLists(const TempFolder& folder, const Sheet& s, const std::vector<SheetPoint>& points, double noise);

// The coordinate raster (GeoTIFF) with the given geotransform, none when
// not given.
void writeCoordinateRaster(const std::string& path, const Sheet& s,
                           const std::optional<std::array<double, 6>>& geotransform = std::nullopt);

// A run of the folder's lists with the model and degree, saved to
// folder/t.json with the target system EPSG:2177; fails the test
// otherwise.
void fitAndSave(const TempFolder& folder, int model, int degree);

// A command line run by the shell; its standard output (the standard
// error goes to the test's).  exitStatus gets the status.
std::string shellOutput(const std::string& command, int& exitStatus);
// The text in single quotes for the shell.
std::string quoted(const std::string& s);
// True when the program is on the PATH.
bool haveProgram(const char* name);

}  // namespace tp::testsupport
