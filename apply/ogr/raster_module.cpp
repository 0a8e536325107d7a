// The module's raster entry: the RasterModule interface
// (apply/raster_module.h) over the raster code of this folder.  Every
// exception ends here and goes back as a GeodataResult.

#include "apply/apply_error.h"
#include "apply/module_call.h"
#include "apply/ogr/raster_warp.h"
#include "apply/raster_module.h"

namespace tp::ogr {

namespace {

GeodataResult guarded(auto&& f) noexcept { return guardedModuleCall("GDAL", f); }

class OgrRasterModule final : public RasterModule {
 public:
  GeodataResult crsWkt(const std::string& definition, const char* option, std::string& wkt) const override {
    return guarded([&] { wkt = ogr::crsWkt(definition, option); });
  }
  GeodataResult applyToRaster(const Transformation& t, const std::string& in, const std::string& out,
                              const RasterApplyOptions& options, Progress& progress,
                              RasterApplySummary& summary) const override {
    return guarded([&] { summary = ogr::applyToRaster(t, in, out, options, progress); });
  }
};

}  // namespace

}  // namespace tp::ogr

extern "C" __attribute__((visibility("default"))) tp::RasterModule* transformacja_raster_module(int expected,
                                                                                                int* provided) {
  static tp::ogr::OgrRasterModule module;
  if (provided) *provided = tp::kRasterModuleVersion;
  return expected == tp::kRasterModuleVersion ? &module : nullptr;
}
