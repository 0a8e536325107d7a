// The conversion of a run's primary coordinates from one reference system
// into the other with PROJ (points/coordinate_conversion.h), through the
// PROJ module (proj_module.h), loaded on the first call.
//
// Choosing: proj_create_crs_to_crs gives the operations PROJ knows between
// the systems; the one it uses at the centroid of the primary points
// (proj_trans, proj_trans_get_last_used_operation) is pinned as a PROJ
// pipeline string, and every point of the run, and of every later
// application of the saved transformation, goes through that one
// pipeline (never an operation chosen again point by point, which could
// switch to another at the edge of an area of use).
#pragma once

#include <memory>
#include <string>

#include "points/coordinate_conversion.h"

namespace tp {

// Throws ApplyError 2 (naming the options) when the systems cannot be
// converted one into the other, 3 when the module cannot be loaded.
void checkConversion(const std::string& source, const std::string& target);

// The pinned operation at (north, east) of the source system; throws as
// checkConversion, and ApplyError 2 when PROJ cannot convert that point.
std::shared_ptr<const CoordinateConversion> chooseConversion(const std::string& source, const std::string& target,
                                                             long double north, long double east);

// The pinned operation of a saved record (its pipeline); ApplyError 2
// when PROJ does not take the pipeline, 3 when the module cannot be loaded.
std::shared_ptr<const CoordinateConversion> restoreConversion(const ConversionRecord& record);

}  // namespace tp
