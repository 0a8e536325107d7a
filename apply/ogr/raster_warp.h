// The raster application inside the GDAL module (apply/raster_apply.h):
// the source read with GDAL, the output grid chosen, the warp through
// RasterTransformer (ogr/raster_transformer.h), the GeoTIFF written
// through DatasetOutput with its overviews and the control points.
#pragma once

#include <string>

#include "apply/raster_apply.h"

namespace tp::ogr {

RasterApplySummary applyToRaster(const Transformation& t, const std::string& in, const std::string& out,
                                 const RasterApplyOptions& options, Progress& progress);

// The system as WKT2_2019 on one line.
std::string crsWkt(const std::string& definition, const char* option);

}  // namespace tp::ogr
