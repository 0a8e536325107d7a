// A saved transformation applied to a raster: a scanned map sheet
// (GeoTIFF, TIFF, PNG, JPEG, anything GDAL reads) whose control points
// were measured in its pixels or in the sheet's own system, warped into
// the secondary system and written as a GeoTIFF.
//
// Every output pixel takes its value from the source position that the
// fitted model with its correction (Transformation, the same object the
// list and vector applications use; the Hausbrandt correction unless the
// run recorded another) maps onto the pixel's centre: the model is
// inverted for every position by Newton's method on the whole
// transformation (ogr/raster_transformer.h), GDAL's warper resamples.
// With `maxError` > 0 the exact positions are computed along each row at
// the points GDAL's approximating transformer picks and interpolated
// between them within that error (in source pixels), as gdalwarp does
// (its -et, default 0.125).
//
// The GeoTIFF is tiled and DEFLATE-compressed, carries the result's system
// (none without one), an alpha band for the area outside the sheet unless
// the source has a no-data value (then that), the source's colour table
// and colour interpretation, internal overviews down to 256 pixels, and
// the control points: the default metadata names the model and the
// correction, the domain "PUNKTY_DOSTOSOWANIA" holds one item per point
// ("PUNKT_1" = name;column;row;east;north, the column and row in the
// source raster).  It is written into a temporary folder beside --out and
// put in place whole (apply/dataset_output.h).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "apply/control_point_exports.h"
#include "apply/progress.h"
#include "apply/transformation.h"
#include "text/text_files.h"

namespace tp {

struct RasterApplyOptions {
  bool correction = true;  // the saved correction (--no-hausbrandt: none)
  // Pixels: the primary coordinates are the source's column and row;
  // Survey: they are the sheet's system, which the source's own
  // georeference (its geotransform) gives.
  PrimaryAxes axes = PrimaryAxes::Pixels;
  std::string resultCrs;             // the output's system; empty: none
  std::optional<double> resolution;  // metres per pixel, the grid aligned to it; none: GDAL's suggestion
  // Output extent (east min, north min, east max, north max) in metres;
  // none: the whole transformed sheet.
  std::optional<std::array<double, 4>> extent;
  std::string resampling;  // near, bilinear, cubic, lanczos; empty: bilinear (near for a colour table)
  double maxError = 0.125;  // source pixels; 0: every pixel exact
  int threads = 0;
  bool overviews = true;
  std::vector<FileIdentity> keep;
};

struct RasterApplySummary {
  int width = 0, height = 0, bands = 0, overviews = 0;
  double resolution = 0;  // metres per pixel (east)
  std::array<double, 4> extent{};
  std::uint64_t failed = 0;  // output pixels whose source position could not be computed
  std::vector<std::string> warnings;
  double seconds = 0;
};

// True when the path names a raster by its extension (.tif, .tiff, .png,
// .jpg, .jpeg, .jp2, .bmp, .gif in any case).
bool looksLikeRaster(const std::string& path);

// Runs in the GDAL module, loaded on the first call.  ApplyError 2 for a
// wrong call (a source without georeference with Survey, an output that is
// not a .tif, an output far larger than the source), 3 for a raster that
// cannot be read or written or a module that cannot be loaded, 1 for a
// cancel.
RasterApplySummary applyToRaster(const Transformation& t, const std::string& in, const std::string& out,
                                 const RasterApplyOptions& options, Progress& progress);

// The system as WKT (WKT2_2019, one line), through the GDAL module;
// ApplyError 2 naming `option` when GDAL does not take it.
std::string crsWkt(const std::string& definition, const char* option);

}  // namespace tp
