// The module's entry: the GeodataModule interface (apply/geodata_module.h)
// over the GDAL code of this folder.  Every exception ends here and goes
// back as a GeodataResult.
#include <new>

#include "apply/apply_error.h"
#include "apply/geodata_module.h"
#include "apply/ogr/ogr_crs.h"
#include "apply/ogr/ogr_vector_apply.h"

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
    r.message = polishReasonOf(e);
  } catch (...) {
    r.status = 3;
    r.message = "nieoczekiwany błąd modułu GDAL";
  }
  return r;
}

class OgrModule final : public GeodataModule {
 public:
  GeodataResult checkCrs(const std::string& definition, const char* option) const override {
    return guarded([&] { ogr::checkCrs(definition, option); });
  }
  GeodataResult areaOfUse(const std::string& definition, CrsArea& area) const override {
    return guarded([&] {
      area = CrsArea{};
      const SrsPtr srs = makeCrs(definition, "");
      if (!srs) return;
      if (const std::optional<Bounds> b = ogr::areaOfUse(*srs)) {
        // GDAL's x east, y north into the surveyors' axes.
        area.known = true;
        area.minX = b->minY;
        area.maxX = b->maxY;
        area.minY = b->minX;
        area.maxY = b->maxX;
      }
    });
  }
  GeodataResult applyToDataset(const Transformation& t, const std::string& in, const std::string& out,
                               const VectorApplyOptions& options, Progress& progress,
                               VectorApplySummary& summary) const override {
    return guarded([&] { summary = ogr::applyToDataset(t, in, out, options, progress); });
  }
};

}  // namespace

}  // namespace tp::ogr

extern "C" __attribute__((visibility("default"))) tp::GeodataModule* transformacja_ogr_module(int expected,
                                                                                              int* provided) {
  static tp::ogr::OgrModule module;
  if (provided) *provided = tp::kGeodataModuleVersion;
  return expected == tp::kGeodataModuleVersion ? &module : nullptr;
}
