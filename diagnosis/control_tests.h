// The tests of the single control points of a fit, through the library's
// fit handle (vexfit2.h: vexfit_diagnose, vexfit_snoop), in the order the
// fit was given its points.
#pragma once

#include <cstdint>
#include <vector>

#include "fit/fit_report.h"

namespace tp {

enum class PointVerdict { Accepted, Suspect, NoTest, Uncheckable };

struct ControlPointTest {
  long double leverage = 0;           // h = tr(H_ii) / 2
  long double looX = 0, looY = 0;     // leave-one-out residuals
  long double statistic = 0;          // T
  PointVerdict verdict = PointVerdict::NoTest;
};

struct SnoopingStep {
  std::int32_t row = 0;               // row (1..n) of the fit removed
  long double statistic = 0;          // its T in the fit it was removed from
  long double m0After = 0;
};

// Why data snooping ended: no suspect left; the fit without the next
// suspect would not determine the model; the limit of steps with suspects
// left; no test possible any more (r - 2 < 1 after the removals); the
// library failed to run it.
enum class SnoopingEnd { Clean, Undetermined, Limit, NoTest, Failed };

struct ControlTests {
  bool computed = false;              // the library's tests succeeded
  long double alpha = 0, critical = 0;
  std::int32_t df = 0;                // r - 2
  bool testable = false;
  std::int32_t suspects = 0;
  std::vector<ControlPointTest> points;  // rows 1..n at 0..n-1
  long double m0 = 0;
  // The data-snooping sequence (empty when no point is suspect or when
  // no snooping was asked for).
  std::vector<SnoopingStep> snooping;
  SnoopingEnd snoopingEnd = SnoopingEnd::Clean;
};

// At most this many removals are made by the snooping of a run: every step
// is a fit of all the remaining points, and a fit that leaves systematic
// residuals (a model too simple for the data) would otherwise remove
// point after point.
inline constexpr std::int32_t kSnoopingSteps = 50;

// Tests the control points of the fit (its handle) at level alpha, and
// runs data snooping with at most snoopingSteps removals when a point is
// suspect (none when snoopingSteps is 0).  Fits nothing itself beyond the
// refits of snooping.  Throws std::bad_alloc when the library has no
// memory; an empty fit (a defect) gives computed = false.
ControlTests testFit(const FitResult& fit, long double alpha, std::int32_t snoopingSteps = kSnoopingSteps);

}  // namespace tp
