// The boundary between the program and its GDAL module.
//
// Everything that calls GDAL/OGR (the vector application, the checks of a
// coordinate reference system) lives in a loadable module,
// libtransformacja-ogr.so, so that a run that never touches vector data
// or a CRS definition never loads GDAL and its libraries.  The program
// opens the module on first use (dlopen, RTLD_NOW | RTLD_LOCAL) and asks
// its only exported symbol, the extern "C" factory
//
//   tp::GeodataModule* transformacja_ogr_module(int expected, int* provided)
//
// for the interface.  The factory writes its own kGeodataModuleVersion to
// *provided and returns nullptr unless it equals expected, so a module
// built from other sources is refused before any of its virtual functions
// is called.  Raise kGeodataModuleVersion whenever this interface or a
// type crossing it (VectorApplyOptions, VectorApplySummary, Progress,
// Transformation, SavedFit) changes.
//
// No exception crosses the boundary: the module catches everything and
// returns it as a GeodataResult, which the program turns back into the
// ApplyError it stood for.
//
// Where the module is looked for, relative to the running binary
// (/proc/self/exe): beside it (the build tree), then in
// TP_OGR_MODULE_RELDIR (the install tree, ../lib/<multiarch>/transformacja).
// TRANSFORMACJA_OGR_MODULE, when set, names the module file instead (the
// tests, whose binaries live elsewhere in the build tree).
#pragma once

#include <string>

#include "apply/crs.h"
#include "apply/progress.h"
#include "apply/transformation.h"
#include "apply/vector_apply.h"

namespace tp {

inline constexpr int kGeodataModuleVersion = 4;
inline constexpr const char* kGeodataModuleFactory = "transformacja_ogr_module";
inline constexpr const char* kGeodataModuleFile = "libtransformacja-ogr.so";

// The outcome of a call into the module: status 0 done, otherwise the
// exit status of the ApplyError with its message.
struct GeodataResult {
  int status = 0;
  std::string message;
};

class GeodataModule {
 public:
  virtual ~GeodataModule() = default;
  virtual GeodataResult checkCrs(const std::string& definition, const char* option) const = 0;
  // The system's area of use as a rectangle in its own coordinates (crs.h).
  virtual GeodataResult areaOfUse(const std::string& definition, CrsArea& area) const = 0;
  virtual GeodataResult applyToDataset(const Transformation& t, const std::string& in, const std::string& out,
                                       const VectorApplyOptions& options, Progress& progress,
                                       VectorApplySummary& summary) const = 0;
};

using GeodataModuleFactory = GeodataModule* (*)(int expected, int* provided);

// The loaded module, opened on the first call (thread-safe).  Throws
// ApplyError (3) with a Polish message when it is missing, cannot be
// loaded (GDAL's libraries missing) or is of another version; every
// later call throws the same.
const GeodataModule& geodataModule();

// A further symbol of the loaded module (a factory of another interface of
// it), nullptr when it has none; ApplyError (3) as geodataModule().
void* geodataModuleSymbol(const char* name);

// Throws the ApplyError a failed result stands for.
void throwIfFailed(const GeodataResult& r);

}  // namespace tp
