// The module's entry: the ProjModule interface (apply/proj_module.h) over
// the PROJ code of this folder.  Every exception ends here and goes back as
// a GeodataResult.

#include "apply/apply_error.h"
#include "apply/module_call.h"
#include "apply/proj/proj_conversion.h"
#include "apply/proj_module.h"

namespace tp::proj {

namespace {

GeodataResult guarded(auto&& f) noexcept { return guardedModuleCall("PROJ", f); }

class Module final : public ProjModule {
 public:
  GeodataResult check(const std::string& source, const std::string& target) const override {
    return guarded([&] { checkSystems(source, target); });
  }
  GeodataResult choose(const std::string& source, const std::string& target, long double north, long double east,
                       std::unique_ptr<CoordinateConversion>& out) const override {
    return guarded([&] { out = chooseOperation(source, target, north, east); });
  }
  GeodataResult restore(const ConversionRecord& record, std::unique_ptr<CoordinateConversion>& out) const override {
    return guarded([&] { out = restoreOperation(record); });
  }
  std::string projVersion() const override { return runningVersion(); }
};

}  // namespace

}  // namespace tp::proj

extern "C" __attribute__((visibility("default"))) tp::ProjModule* transformacja_proj_module(int expected,
                                                                                            int* provided) {
  static tp::proj::Module module;
  if (provided) *provided = tp::kProjModuleVersion;
  return expected == tp::kProjModuleVersion ? &module : nullptr;
}
