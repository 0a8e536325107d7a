// The control points of a saved transformation, and its affine model, in
// the forms other programs read them:
//
// - a GCP list for GDAL's utilities: one "-gcp PIXEL LINE X Y" per line,
//   comment lines "#" naming the points, read with --optfile
//   (gdal_translate --optfile punkty.gcp ..., gdaltransform, ogr2ogr);
// - a .points file of the QGIS georeferencer: "#CRS: " and the target
//   system's WKT (when the transformation records one), the header
//   "mapX,mapY,sourceX,sourceY,enable,dX,dY,residual" and one line per
//   point, every point enabled; dX, dY and residual are 0 (QGIS computes
//   them itself, in its own units, when it loads the file);
// - a world file (six lines A D B E C F) for the affine models, mapping
//   the centre of pixel (col, row), counted from 0, to X = A col + B row + C
//   (east), Y = D col + E row + F (north).
//
// What the primary coordinates are (PrimaryAxes):
// - Survey: a grid system, x north and y east (the program's lists); on
//   the GIS side that is (east, north) = (y, x).
// - Pixels: the column and the row of a raster, as GDAL counts them: x the
//   column, y the row, both growing from (0, 0) at the top-left corner of
//   the image, the first pixel's centre at (0.5, 0.5).  Columns to the
//   right and rows down have the orientation of north and east in the
//   surveyors' frame, so the conformal and isometric models fit scans as
//   they stand.  QGIS counts rows upwards (sourceY = -row).
// The secondary coordinates are always a grid system: (X, Y) = (north,
// east), (east, north) = (Y, X) for GDAL and QGIS.
//
// Every number is the shortest text of the double nearest the program's
// 80-bit value.  LF line ends, UTF-8.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "apply/saved_fit.h"

namespace tp {

enum class PrimaryAxes { Survey, Pixels };

std::string gcpOptionFile(const SavedFit& fit, PrimaryAxes axes);

// crsWkt: the target system as WKT on one line; empty: no "#CRS:" line.
std::string qgisPointsFile(const SavedFit& fit, PrimaryAxes axes, const std::string& crsWkt);

// The six values A, D, B, E, C, F of a world file.
using WorldFile = std::array<long double, 6>;

// Reads a world file (six numbers, one a line, blanks around them and an
// empty last line allowed); ApplyError 2 with a Polish message otherwise.
WorldFile parseWorldFile(const std::string& text, const std::string& shownPath);

// The world file of the model (without its correction) for a raster whose
// pixels are the primary coordinates (Pixels), or, given `source`, for a
// raster georeferenced in the primary system by that world file (Survey:
// its X east is y, its Y north is x).  ApplyError 2 for a model that is
// not affine, for Survey without a source world file, and for Pixels with
// one.
WorldFile worldFileOf(const SavedFit& fit, PrimaryAxes axes, const std::optional<WorldFile>& source);

std::string worldFileText(const WorldFile& w);

}  // namespace tp
