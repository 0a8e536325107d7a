// The module's raster entry: the RasterModule interface
// (apply/raster_module.h) over the raster code of this folder.  Every
// exception ends here and goes back as a GeodataResult.
#include <new>

#include "apply/apply_error.h"
#include "apply/ogr/raster_warp.h"
#include "apply/raster_module.h"

namespace tp::ogr {

namespace {

template <class F>
GeodataResult guarded(F&& f) noexcept {
  GeodataResult r;
  try {
    f();
  } catch (const ApplyError& e) {
    r.status = e.exitStatus();
    r.message = e.what();
  } catch (const std::bad_alloc&) {
    r.status = 3;
    r.message = "za mało pamięci";
  } catch (const std::exception& e) {
    r.status = 3;
    r.message = std::string("błąd: ") + e.what();
  } catch (...) {
    r.status = 3;
    r.message = "nieoczekiwany błąd modułu GDAL";
  }
  return r;
}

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
