// The PROJ side of the conversion of coordinates between two reference
// systems, inside the PROJ module (apply/proj_module.h).
//
// A system is what proj_create takes ("EPSG:2177", WKT, a PROJ string); it
// must be projected (a bound or compound system whose horizontal part is
// projected too), with one axis to the north and one to the east.  The
// program's coordinates are (north, east); a system whose first axis is
// the east gets them swapped.
//
// Every PROJ object belongs to a context of its own and is used by one
// thread at a time: the conversion keeps a pool of pipelines, one taken by
// each call, so that threads of --apply convert at once.
#pragma once

#include <memory>
#include <string>

#include "points/coordinate_conversion.h"

namespace tp::proj {

// Throws ApplyError (2) with a Polish message naming the system or the
// options when the check fails.
void checkSystems(const std::string& source, const std::string& target);
std::unique_ptr<CoordinateConversion> chooseOperation(const std::string& source, const std::string& target,
                                                      long double north, long double east);
std::unique_ptr<CoordinateConversion> restoreOperation(const ConversionRecord& record);

std::string runningVersion();

}  // namespace tp::proj
