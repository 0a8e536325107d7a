// The tests of the single control points of a fit, through the library's
// fit handle (vexfit2.h: vexfit_diagnose_sigma, vexfit_snoop_sigma,
// vexfit_robust), in the order the fit was given its points.
//
// Levels.  Each point's test in the table is made at the level alpha.  A
// set of m tested points then holds a false suspect with probability
// 1 - (1 - alpha)^m (16 % for 200 clean points at 0.001), so the decision
// what to remove, data snooping's stopping rule, is made at a level for the
// whole set, alpha_set (default 0.01), tested at the Sidak level of each
// point alpha_0 = 1 - (1 - alpha_set)^(1/m) (Pope 1976: the tau test's
// alpha_0; Sidak, "Rectangular confidence regions for the means of
// multivariate normal distributions", JASA 62, 1967), with m the points
// tested in the fit of all points.  alpha_set = 0 makes snooping stop at
// alpha, as each point's test.
#pragma once

#include <cstdint>
#include <vector>

#include "fit/fit_report.h"

namespace tp {

enum class PointVerdict { Accepted, Suspect, NoTest, Uncheckable };

enum class RobustMethod { None, Danish, Huber };

// How the points are tested; a level alone sets alpha and leaves the rest
// at their defaults.
struct TestSettings {
  TestSettings() = default;
  TestSettings(long double level) : alpha(level) {}  // NOLINT: a level alone
  long double alpha = 0.001L;     // each point's test (--alpha)
  long double setAlpha = 0.01L;   // the whole set, for snooping (--set-alpha); 0: alpha
  long double sigma = 0;          // a-priori sigma of a coordinate, metres (--sigma); 0: estimated
  RobustMethod robust = RobustMethod::None;  // --robust
};

// The Sidak level of each of m tests for the level alpha of all of them,
// 1 - (1 - alpha)^(1/m), computed without cancellation.
long double sidakLevel(long double alpha, std::int32_t m);

struct ControlPointTest {
  long double leverage = 0;           // h = tr(H_ii) / 2
  long double looX = 0, looY = 0;     // leave-one-out residuals
  long double statistic = 0;          // T
  PointVerdict verdict = PointVerdict::NoTest;
  bool setSuspect = false;            // suspect at the level of the whole set
};

struct SnoopingStep {
  std::int32_t row = 0;               // row (1..n) of the fit removed
  long double statistic = 0;          // its T in the fit it was removed from
  long double m0After = 0;
};

// Why data snooping ended: no suspect left; the fit without the next
// suspect would not determine the model; the limit of steps with suspects
// left; no test possible any more (too little redundancy after the
// removals); the library failed to run it.
enum class SnoopingEnd { Clean, Undetermined, Limit, NoTest, Failed };

struct RobustPoint {
  long double weight = 1, vx = 0, vy = 0, statistic = 0;
  bool outlier = false;
};

struct RobustTests {
  bool computed = false;
  RobustMethod method = RobustMethod::None;
  long double alpha = 0;              // the level of its final tests
  long double scale = 0;
  std::int32_t iterations = 0;
  bool converged = false;
  std::int32_t inliers = 0, redundancy = 0;
  bool testable = false;
  long double criticalIn = 0, criticalOut = 0;
  std::int32_t outliers = 0;
  std::vector<RobustPoint> points;    // rows 1..n at 0..n-1
};

struct ControlTests {
  bool computed = false;              // the library's tests succeeded
  TestSettings settings;
  long double alpha = 0, critical = 0;
  std::int32_t df = 0;                // r - 2
  bool testable = false;
  std::int32_t suspects = 0;
  std::vector<ControlPointTest> points;  // rows 1..n at 0..n-1
  long double m0 = 0;
  // The level of the whole set: alpha_0 of each of the `tested` points,
  // its critical value and the points suspect at it; the level snooping
  // stops at (alpha_0, or alpha when the set level is off).
  std::int32_t tested = 0;
  long double pointAlpha = 0, setCritical = 0;
  std::int32_t setSuspects = 0;
  long double snoopingAlpha = 0;
  RobustTests robust;
  // The data-snooping sequence (empty when no point is suspect at the
  // snooping level or when no snooping was asked for).
  std::vector<SnoopingStep> snooping;
  SnoopingEnd snoopingEnd = SnoopingEnd::Clean;
};

// At most this many removals are made by the snooping of a run: every step
// is a fit of all the remaining points, and a fit that leaves systematic
// residuals (a model too simple for the data) would otherwise remove
// point after point.
inline constexpr std::int32_t kSnoopingSteps = 50;

// Tests the control points of the fit (its handle) by the settings, and
// runs data snooping with at most snoopingSteps removals when a point is
// suspect at the snooping level (none when snoopingSteps is 0).  Fits
// nothing itself beyond the refits of snooping and the robust fit.  Throws
// std::bad_alloc when the library has no memory; an empty fit (a defect)
// gives computed = false.
ControlTests testFit(const FitResult& fit, const TestSettings& settings,
                     std::int32_t snoopingSteps = kSnoopingSteps);

}  // namespace tp
