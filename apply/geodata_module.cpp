#include "apply/geodata_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

#include "apply/apply_error.h"

#ifndef TP_OGR_MODULE_RELDIR
#define TP_OGR_MODULE_RELDIR "../lib/transformacja"
#endif

namespace tp {

namespace fs = std::filesystem;

namespace {

struct Loaded {
  const GeodataModule* module = nullptr;
  void* handle = nullptr;
  std::string error;
};

std::vector<fs::path> candidates() {
  if (const char* given = std::getenv("TRANSFORMACJA_OGR_MODULE"); given && *given) return {fs::path(given)};
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  const fs::path dir = exe.parent_path();
  return {dir / kGeodataModuleFile, (dir / TP_OGR_MODULE_RELDIR / kGeodataModuleFile).lexically_normal()};
}

Loaded load() {
  Loaded l;
  const std::vector<fs::path> paths = candidates();
  std::error_code ec;
  for (const fs::path& p : paths) {
    if (!fs::exists(p, ec)) continue;
    // RTLD_LOCAL: GDAL's symbols stay out of the program's namespace;
    // RTLD_NOW: a missing library shows here, not at a later call.
    void* handle = ::dlopen(p.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* why = ::dlerror();
      l.error = "nie można wczytać modułu GDAL " + p.string() + " (" + (why ? why : "?") +
                "); zbiory wektorowe i układy odniesienia są niedostępne";
      return l;
    }
    auto factory = reinterpret_cast<GeodataModuleFactory>(::dlsym(handle, kGeodataModuleFactory));
    if (!factory) {
      l.error = "plik " + p.string() + " nie jest modułem GDAL programu (brak " + kGeodataModuleFactory + ")";
      ::dlclose(handle);
      return l;
    }
    int provided = 0;
    const GeodataModule* m = factory(kGeodataModuleVersion, &provided);
    if (!m) {
      l.error = "moduł GDAL " + p.string() + " jest w wersji " + std::to_string(provided) +
                ", a program wymaga wersji " + std::to_string(kGeodataModuleVersion) +
                "; zainstaluj moduł z tej samej wersji programu";
      ::dlclose(handle);
      return l;
    }
    // The module stays loaded until the program ends.
    l.module = m;
    l.handle = handle;
    return l;
  }
  std::string where;
  for (const fs::path& p : paths) where += (where.empty() ? "" : ", ") + p.string();
  l.error = std::string("brak modułu GDAL ") + kGeodataModuleFile + (where.empty() ? "" : " (szukano: " + where + ")") +
            "; zbiory wektorowe i układy odniesienia są niedostępne";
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
