// The tolerances of a job and the verdict on a fit: the unit mean error
// m0, the largest resultant residual Smax of the control points and the
// largest discrepancy of a check point, each against its limit in metres.
//
// A figure passes when the text it is printed with (4 decimals, whatever
// the decimals of the results) read back does not exceed the limit read
// from its text: what the page shows is what was judged, so "0.0300 <=
// 0.0300" passes and no figure printed equal to its limit fails.
//
// A tolerance that cannot be judged is said so and counts neither way:
// m0 of a fit without redundancy (r = 0: no estimate at all), the check
// points when there is none.  The verdict is "przekroczone" when any
// tolerance fails, "spełnione" when at least one passes and none fails,
// "nie oceniono" otherwise.  The only place of that rule in the program.
#pragma once

#include "diagnosis/control_analysis.h"
#include "fit/tolerance_limits.h"
#include "points/control_points.h"

namespace tp {

// The verdict on an analysis of a fit (its figures and check points);
// names are UTF-8 from the lists' Windows-1250.  A fit that failed gives
// Fail for every tolerance given (no transformation to judge).
ToleranceVerdict judgeTolerances(const Tolerances& tolerances, const ControlAnalysis& analysis,
                                 const ControlPointSet& set);

}  // namespace tp
