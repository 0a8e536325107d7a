// The texts of a run with a correction other than the specified one: the
// protocol's listing header and file description naming the correction
// used (the specified lines, word for word, for Hausbrandt), the section of
// Analiza.tra with the comparison of the corrections and collocation's mean
// errors, and the file xy_sk1m.tra.  Windows-1250 bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "points/point_tables.h"
#include "results/post_correction.h"

namespace tp {

// Line 2 of the listing header (89 characters, the words of the columns
// in their places): "(bez korekt Hausbrandta)      Hausbrandta" for
// Hausbrandt, the correction's name there otherwise.
std::string listingHeaderLine2(std::int32_t kind);

// Lines 2 and 3 of the description of the result files.
std::vector<std::string> resultFileDescription(std::int32_t kind);

// The section of Analiza.tra (lines ended by CR LF): the table of the
// corrections (leave-one-out and check-point figures, constants; those
// not compared named so), the correction used and why, and with
// collocation the mean error of the correction of the control points and
// of the check points (beside the length of their discrepancy).  d: the
// run's decimals.
std::string correctionSection(const PostCorrection& c, const PointTables& tables, int d);

// The name of the file of the mean errors beside the result files.
inline constexpr const char* kMeanErrorFileName = "xy_sk1m.tra";

// xy_sk1m.tra: one line per transformed point that is not a control point
// (rows n+1..N, as xy_sk1.tra): name(16) Xk(13) Yk(13) dr(8) mp(8), one
// blank before each number, CR LF; mp the mean error of the position of
// collocation's correction.
std::string meanErrorFile(const PostCorrection& c, const PointTables& tables, int d);

}  // namespace tp
