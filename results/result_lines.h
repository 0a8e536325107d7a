// The lines of the results stage: the listing line of the protocol, the
// records of xy.tra and xy_sk.tra (also xy_sk1.tra), and the fixed texts
// before and after the listing.  Windows-1250 bytes without line ends.
#pragma once

#include <cstdint>
#include <string>

#include "results/point_entry.h"
#include "points/point_name.h"
#include "text/report.h"
#include "vexfit_correction.h"

namespace tp {

// name(16) x(13) y(13) X(13) Y(13) dx(8) dy(8), one blank before each
// number; d decimals.  A given coordinate whose text was invalid (the
// bits of p.invalidInput) prints as stars like the results of the row.
void appendListingLine(std::string& out, const PointName& name, long double x, long double y,
                       const TransformedPoint& p, int d);
// name(16) X(13) Y(13) dx(8) dy(8).
void appendXyLine(std::string& out, const PointName& name, const TransformedPoint& p, int d);
// name(16) Xk(13) Yk(13) dr(8).
void appendXySkLine(std::string& out, const PointName& name, const TransformedPoint& p, int d);

// The heading and the three header lines of the listing; the correction
// (VEXFIT_CORRECTION_*) names the correction that the dx, dy columns hold
// (the specified lines for Hausbrandt).
void WriteListingHead(Report& channels, std::int32_t correction = VEXFIT_CORRECTION_HAUSBRANDT);
// The rule, the description of the result files and the closing line.
void WriteResultsTail(Report& channels, std::int32_t correction = VEXFIT_CORRECTION_HAUSBRANDT);

}  // namespace tp
