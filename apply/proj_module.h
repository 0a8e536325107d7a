// The boundary between the program and its PROJ module.
//
// The conversion of coordinates between two systems (points/
// coordinate_conversion.h) runs in a loadable module,
// libtransformacja-proj.so, that alone links PROJ: libproj and the
// libraries it needs (sqlite, libtiff, libcurl and theirs) add about
// 20 ms to every start of the program when linked into it, which a run
// without --s_srs/--t_srs does not pay.  The program opens the module on
// first use (apply/program_module.h; TRANSFORMACJA_PROJ_MODULE names the
// file instead) and asks its only exported symbol, the extern "C" factory
//
//   tp::ProjModule* transformacja_proj_module(int expected, int* provided)
//
// for the interface; as for the GDAL module (geodata_module.h), a module
// of another kProjModuleVersion is refused before any call.  Raise it
// whenever this interface or a type crossing it (ConversionRecord,
// CoordinateConversion) changes.  No exception crosses the boundary.
#pragma once

#include <memory>
#include <string>

#include "apply/geodata_module.h"
#include "points/coordinate_conversion.h"

namespace tp {

inline constexpr int kProjModuleVersion = 1;
inline constexpr const char* kProjModuleFactory = "transformacja_proj_module";
inline constexpr const char* kProjModuleFile = "libtransformacja-proj.so";

class ProjModule {
 public:
  virtual ~ProjModule() = default;
  // The systems can be converted one into the other: both are known
  // projected systems with a north and an east axis, and PROJ has an
  // operation between them.
  virtual GeodataResult check(const std::string& source, const std::string& target) const = 0;
  // The operation PROJ chooses at the point (north, east) of the source
  // system, pinned: every later conversion runs that one operation.
  virtual GeodataResult choose(const std::string& source, const std::string& target, long double north,
                               long double east, std::unique_ptr<CoordinateConversion>& out) const = 0;
  // The pinned operation of a record, from its pipeline.
  virtual GeodataResult restore(const ConversionRecord& record, std::unique_ptr<CoordinateConversion>& out) const = 0;
  // The version of the PROJ the module runs with, "9.1.1".
  virtual std::string projVersion() const = 0;
};

using ProjModuleFactory = ProjModule* (*)(int expected, int* provided);

// The loaded module, opened on the first call (thread-safe).  Throws
// ApplyError (3) with a Polish message when it is missing, cannot be
// loaded or is of another version; every later call throws the same.
const ProjModule& projModule();

}  // namespace tp
