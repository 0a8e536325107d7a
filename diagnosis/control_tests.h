// The tests of the single control points of a run, through the library's
// fit handle (vexfit2.h: vexfit_diagnose, vexfit_snoop), in ControlTable
// order.
#pragma once

#include <cstdint>
#include <vector>

#include "fit/run_settings.h"
#include "points/point_tables.h"

namespace tp {

enum class PointVerdict { Accepted, Suspect, NoTest, Uncheckable };

struct ControlPointTest {
  long double leverage = 0;           // h = tr(H_ii) / 2
  long double looX = 0, looY = 0;     // leave-one-out residuals
  long double statistic = 0;          // T
  PointVerdict verdict = PointVerdict::NoTest;
};

struct SnoopingStep {
  std::int32_t row = 0;               // ControlTable row (1..n) removed
  long double statistic = 0;          // its T in the fit it was removed from
  long double m0After = 0;
};

enum class SnoopingEnd { Clean, Undetermined, Limit };

struct ControlTests {
  bool computed = false;              // the library's fit and tests succeeded
  long double alpha = 0, critical = 0;
  std::int32_t df = 0;                // r - 2
  bool testable = false;
  std::int32_t suspects = 0;
  std::vector<ControlPointTest> points;  // rows 1..n at 0..n-1
  long double m0 = 0;
  // The data-snooping sequence (empty when no point is suspect).
  std::vector<SnoopingStep> snooping;
  SnoopingEnd snoopingEnd = SnoopingEnd::Clean;
};

// At most this many removals are made by the snooping of a run: every step
// is a fit of all the remaining points, and a fit that leaves systematic
// residuals (a model too simple for the data) would otherwise remove
// point after point.
inline constexpr std::int32_t kSnoopingSteps = 50;

// Tests the control points 1..n (x1, y1 of the transform table, x2, y2 of
// the secondary table) for the model and degree of the run, and runs the
// data snooping when a point is suspect.
ControlTests testControlPoints(const PointTables& tables, const SettledSettings& settings, long double alpha);

// The same on explicit columns (rows 1..n).
ControlTests testControlPoints(const long double* x1, const long double* y1, const long double* x2,
                               const long double* y2, std::int32_t n, const SettledSettings& settings,
                               long double alpha, std::int32_t snoopingSteps = kSnoopingSteps);

}  // namespace tp
