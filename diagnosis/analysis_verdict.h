// The verdict of the analysis of the control points: what the surveyor
// should do first, in one sentence (Polish, UTF-8), for the top of
// Analiza.tra and the analysis window.  It reads the figures already
// computed (ControlAnalysis): the snooping sequence (proposed or applied)
// before the single-pass table, since a blunder also raises the statistics
// of its innocent neighbours; the global test of m0 with an a-priori
// sigma; the weakly controlled points; the robust fit where it disagrees.
// The blunder of a named point is estimated by its leave-one-out residual
// (vx', vy': given in xy2 minus transformed without the point).
#pragma once

#include <string>
#include <vector>

#include "diagnosis/control_analysis.h"
#include "points/control_points.h"

namespace tp {

struct AnalysisVerdict {
  std::string line;                // "sprawdź punkt 7018: ..."
  bool neighboursNote = false;     // the table has suspects: say that it can flag innocent neighbours
};

// The names are those of the fit's rows (used.name[1..n], bytes as read,
// Windows-1250); d the decimals of the metres printed.
AnalysisVerdict analysisVerdict(const ControlAnalysis& a, const ControlColumns& used, int d);

// The names (UTF-8) of the points the robust fit finds outlying and of
// those snooping removes, each list without the other's: empty both when
// they agree (or no robust fit was made).
struct RobustDisagreement {
  std::vector<std::string> robustOnly, snoopingOnly;
};
RobustDisagreement robustDisagreement(const ControlAnalysis& a, const ControlColumns& used);

}  // namespace tp
