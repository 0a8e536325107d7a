// Opening a loadable module of the program: a shared object that links a
// large library (GDAL, PROJ) so that the program itself does not, and
// starts without loading it.
//
// Where a module is looked for, relative to the running binary
// (/proc/self/exe): beside it (the build tree), then in
// TP_OGR_MODULE_RELDIR (the install tree, ../lib/<multiarch>/transformacja).
// An environment variable, when set, names the module file instead (the
// tests, whose binaries live elsewhere in the build tree).
//
// The module is opened with RTLD_NOW | RTLD_LOCAL (a missing library shows
// at once; the module's symbols stay out of the program's namespace) and
// stays loaded until the program ends.
#pragma once

#include <string>

namespace tp {

struct ModuleSymbol {
  void* handle = nullptr;  // of dlopen
  void* symbol = nullptr;  // the factory; null when the module could not be opened
  std::string path;        // the file opened
  std::string error;       // Polish, when symbol is null
};

// `file` the module's file name, `variable` the environment variable that
// names it instead, `factory` its exported symbol; `what` names the
// module in the messages ("GDAL") and `without` says what the program
// lacks without it ("zbiory wektorowe ... są niedostępne").
ModuleSymbol openProgramModule(const char* file, const char* variable, const char* factory, const std::string& what,
                               const std::string& without);

// Closes a module whose factory refused the program (another version).
void closeProgramModule(const ModuleSymbol& module);

}  // namespace tp
