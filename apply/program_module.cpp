#include "apply/program_module.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#ifndef TP_OGR_MODULE_RELDIR
#define TP_OGR_MODULE_RELDIR "../lib/transformacja"
#endif

namespace tp {

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> candidates(const char* file, const char* variable) {
  if (const char* given = std::getenv(variable); given && *given) return {fs::path(given)};
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  const fs::path dir = exe.parent_path();
  return {dir / file, (dir / TP_OGR_MODULE_RELDIR / file).lexically_normal()};
}

}  // namespace

ModuleSymbol openProgramModule(const char* file, const char* variable, const char* factory, const std::string& what,
                               const std::string& without) {
  ModuleSymbol m;
  const std::vector<fs::path> paths = candidates(file, variable);
  std::error_code ec;
  for (const fs::path& p : paths) {
    if (!fs::exists(p, ec)) continue;
    m.path = p.string();
    void* handle = ::dlopen(p.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* why = ::dlerror();
      m.error = "nie można wczytać modułu " + what + " " + m.path + " (" + (why ? why : "?") + "); " + without;
      return m;
    }
    m.symbol = ::dlsym(handle, factory);
    if (!m.symbol) {
      m.error = "plik " + m.path + " nie jest modułem " + what + " programu (brak " + factory + ")";
      ::dlclose(handle);
      return m;
    }
    m.handle = handle;
    return m;
  }
  std::string where;
  for (const fs::path& p : paths) where += (where.empty() ? "" : ", ") + p.string();
  m.error = "brak modułu " + what + " " + file + (where.empty() ? "" : " (szukano: " + where + ")") + "; " + without;
  return m;
}

void closeProgramModule(const ModuleSymbol& module) {
  if (module.handle) ::dlclose(module.handle);
}

}  // namespace tp
