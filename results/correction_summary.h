// How far the post-transformation correction moved the points of a run
// that are no control points (the report states it beside the fit): the
// correction used (Hausbrandt unless --correction chose another), the
// number of points, the root mean square and the largest of the
// correction lengths dr = sqrt(dx^2 + dy^2), with the point that carries
// the largest.  The corrections are those of the library's batch
// transformation, as xy_sk.tra has them.
#pragma once

#include <cstdint>
#include <string>

#include "fit/fit_report.h"
#include "points/point_tables.h"
#include "results/post_correction.h"

namespace tp {

struct CorrectionSummary {
  std::int32_t kind = VEXFIT_CORRECTION_HAUSBRANDT;  // VEXFIT_CORRECTION_*
  std::int32_t points = 0;
  long double rms = 0, largest = 0;
  std::string largestPoint;  // Windows-1250 bytes of the name
};

// Of rows controlCount + 1 .. transformCount of the transform table with
// valid coordinates.  Throws std::bad_alloc when the library has no memory,
// std::runtime_error for another failure of the library.
// `correction`: the run's (null for the specified Hausbrandt).
CorrectionSummary summariseCorrection(const PointTables& tables, const FitResult& fit,
                                      const PostCorrection* correction);

}  // namespace tp
