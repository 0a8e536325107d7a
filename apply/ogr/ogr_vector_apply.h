// The vector application itself, inside the GDAL module: what
// applyToDataset (apply/vector_apply.h) does once the module is loaded.
#pragma once

#include <string>

#include "apply/progress.h"
#include "apply/transformation.h"
#include "apply/vector_apply.h"

namespace tp::ogr {

VectorApplySummary applyToDataset(const Transformation& t, const std::string& in, const std::string& out,
                                  const VectorApplyOptions& options, Progress& progress);

}  // namespace tp::ogr
