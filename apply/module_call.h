// One call into a loaded module's code, with every exception turned into
// the GeodataResult its interface returns: nothing thrown crosses the
// module's boundary.
#pragma once

#include <exception>
#include <new>
#include <string>

#include "apply/apply_error.h"
#include "apply/geodata_module.h"

namespace tp {

// `module` names the module in the text of an exception of no known kind
// ("GDAL", "PROJ").
template <class F>
GeodataResult guardedModuleCall(const char* module, F&& f) noexcept {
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
    r.message = std::string("nieoczekiwany błąd modułu ") + module;
  }
  return r;
}

}  // namespace tp
