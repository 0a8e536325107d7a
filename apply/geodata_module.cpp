#include "apply/geodata_module.h"

#include <dlfcn.h>

#include <mutex>

#include "apply/apply_error.h"
#include "apply/program_module.h"

namespace tp {

namespace {

struct Loaded {
  const GeodataModule* module = nullptr;
  void* handle = nullptr;
  std::string error;
};

Loaded load() {
  Loaded l;
  const ModuleSymbol m = openProgramModule(kGeodataModuleFile, "TRANSFORMACJA_OGR_MODULE", kGeodataModuleFactory, "GDAL",
                                           "zbiory wektorowe i układy odniesienia są niedostępne");
  if (!m.symbol) {
    l.error = m.error;
    return l;
  }
  int provided = 0;
  const GeodataModule* module = reinterpret_cast<GeodataModuleFactory>(m.symbol)(kGeodataModuleVersion, &provided);
  if (!module) {
    l.error = "moduł GDAL " + m.path + " jest w wersji " + std::to_string(provided) + ", a program wymaga wersji " +
              std::to_string(kGeodataModuleVersion) + "; zainstaluj moduł z tej samej wersji programu";
    closeProgramModule(m);
    return l;
  }
  // The module stays loaded until the program ends.
  l.module = module;
  l.handle = m.handle;
  return l;
}

const Loaded& loadedModule() {
  static std::once_flag once;
  static Loaded loaded;
  std::call_once(once, [] { loaded = load(); });
  if (!loaded.module) throw ApplyError(loaded.error, 3);
  return loaded;
}

}  // namespace

const GeodataModule& geodataModule() { return *loadedModule().module; }

void* geodataModuleSymbol(const char* name) { return ::dlsym(loadedModule().handle, name); }

void throwIfFailed(const GeodataResult& r) {
  if (r.status != 0) throw ApplyError(r.message, r.status);
}

}  // namespace tp
