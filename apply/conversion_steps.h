// The pinned PROJ operation of a saved transformation (--s_srs/--t_srs) as
// steps of a PROJ pipeline in the program's axes, for the pipeline that
// --export writes: the converted coordinates are what the model takes, so
// its exported pipeline starts with the same conversion.  The operation's
// own pipeline works in the systems' axis order; a system whose first
// axis is the east gets an axis swap around it, so that the steps take
// and give x (north) first, as the lists have it.  Parameters the pinned
// pipeline gives before its first step apply to every step (PROJ's rule
// for a pipeline's global parameters) and are written into each.
#pragma once

#include <string>

#include "points/coordinate_conversion.h"

namespace tp {

// "  +step ...\n" lines; empty when no conversion is recorded.
std::string conversionSteps(const ConversionRecord& record);

}  // namespace tp
