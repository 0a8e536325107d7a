#include "apply/proj_module.h"

#include <mutex>

#include "apply/apply_error.h"
#include "apply/program_module.h"

namespace tp {

const ProjModule& projModule() {
  static std::once_flag once;
  static const ProjModule* module = nullptr;
  static std::string error;
  std::call_once(once, [] {
    const ModuleSymbol m = openProgramModule(kProjModuleFile, "TRANSFORMACJA_PROJ_MODULE", kProjModuleFactory, "PROJ",
                                             "przeliczenie między układami odniesienia jest niedostępne");
    if (!m.symbol) {
      error = m.error;
      return;
    }
    int provided = 0;
    module = reinterpret_cast<ProjModuleFactory>(m.symbol)(kProjModuleVersion, &provided);
    if (!module) {
      error = "moduł PROJ " + m.path + " jest w wersji " + std::to_string(provided) + ", a program wymaga wersji " +
              std::to_string(kProjModuleVersion) + "; zainstaluj moduł z tej samej wersji programu";
      closeProgramModule(m);
    }
  });
  if (!module) throw ApplyError(error, 3);
  return *module;
}

}  // namespace tp
