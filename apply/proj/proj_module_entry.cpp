// The module's entry: the ProjModule interface (apply/proj_module.h) over
// the PROJ code of this folder.  Every exception ends here and goes back as
// a GeodataResult.
#include <new>

#include "apply/apply_error.h"
#include "apply/proj/proj_conversion.h"
#include "apply/proj_module.h"

namespace tp::proj {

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
    r.message = "nieoczekiwany błąd modułu PROJ";
  }
  return r;
}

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
