// The raster half of the GDAL module (geodata_module.h): the warping of
// scanned maps and the conversion of a system to WKT.  The module exports
// it through a second extern "C" factory,
//
//   tp::RasterModule* transformacja_raster_module(int expected, int* provided)
//
// with its own version, so that the vector half's interface stays as it
// is.  The same rules: the factory returns nullptr unless expected equals
// kRasterModuleVersion, nothing throws across the boundary.  Raise the
// version whenever this interface or a type crossing it
// (RasterApplyOptions, RasterApplySummary, Progress, Transformation,
// SavedFit) changes.
#pragma once

#include <string>

#include "apply/geodata_module.h"
#include "apply/raster_apply.h"

namespace tp {

inline constexpr int kRasterModuleVersion = 1;
inline constexpr const char* kRasterModuleFactory = "transformacja_raster_module";

class RasterModule {
 public:
  virtual ~RasterModule() = default;
  virtual GeodataResult crsWkt(const std::string& definition, const char* option, std::string& wkt) const = 0;
  virtual GeodataResult applyToRaster(const Transformation& t, const std::string& in, const std::string& out,
                                      const RasterApplyOptions& options, Progress& progress,
                                      RasterApplySummary& summary) const = 0;
};

using RasterModuleFactory = RasterModule* (*)(int expected, int* provided);

// The raster half of the loaded module; ApplyError (3) as geodataModule().
const RasterModule& rasterModule();

}  // namespace tp
