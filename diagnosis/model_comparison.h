// The choice of a model with numbers (--compare): the candidate models
// fitted to the same control points, each with the figures that tell how
// well it fits and how well it predicts, the F-tests of each richer model
// against the one it contains, and the simplest model the data do not
// reject.
//
// Candidates: isometric; conformal of degree 1, 2, 3; general polynomial
// of degree 1, 2, 3.  For each: u, r = 2n - u, m0, the leave-one-out RMS
//   sqrt(sum_i (vx'_i^2 + vy'_i^2) / k)
// over the k points the model can check (vx', vy' the residual of point i
// against the fit without it, from the library's tests, vexfit2.h: the
// honest predictor of the error at a new point), the number of points it
// cannot check (h = 1), the largest test statistic T and the number of
// suspects at the run's level.
//
// Nested pairs (the lower model is the higher one with parameters fixed):
// isometric in conformal 1 (scale fixed at 1); conformal d-1 in conformal
// d; conformal d in general polynomial d; general polynomial d-1 in d.
// For a pair with sums of squares SS_l, SS_h, unknowns u_l < u_h and
// redundancy r_h > 0 of the higher model,
//   F = ((SS_l - SS_h) / (u_h - u_l)) / (SS_h / r_h)  ~  F(u_h - u_l, r_h)
// under the hypothesis that the lower model holds and the coordinate
// errors are independent, normal and of one variance; p = P(F' > F).
// (Koch, "Parameter Estimation and Hypothesis Testing in Linear Models",
// ch. 4.2; for the isometric model, which is not linear, the test holds
// to first order.)  Boost.Math's F distribution gives p.
//
// The recommendation walks up from the isometric model: from the current
// model to each richer model containing it directly, the step is taken
// when its F-test rejects the current model at kModelTestAlpha (of two
// such steps, the one with the smaller p; a model the points do not
// determine, or whose test has r_h = 0, is no step).  The walk ends at a
// model no richer model improves on significantly: the simplest model the
// data do not reject.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fit/run_settings.h"
#include "points/control_points.h"

namespace tp {

inline constexpr long double kModelTestAlpha = 0.05L;

struct ModelCandidate {
  std::int32_t model = kConformal, degree = 1;
  bool fitted = false;
  std::string failure;  // Polish, when the points do not determine it
  std::int32_t u = 0, r = 0;
  long double m0 = 0, sumOfSquares = 0;
  long double looRms = 0;         // over the checkable points
  std::int32_t uncheckable = 0;   // points with h = 1
  bool testable = false;          // r - 2 >= 1
  long double largestT = 0;
  std::int32_t suspects = 0;
};

struct ModelTest {
  std::size_t lower = 0, higher = 0;  // indices of the candidates
  bool made = false;                  // both fitted and r_h > 0
  long double F = 0, p = 1;
  std::int32_t df1 = 0, df2 = 0;
  bool rejects = false;               // p < kModelTestAlpha: the lower model is rejected
};

struct ModelComparison {
  std::int32_t points = 0;  // control points n
  long double alpha = 0;    // of the point tests
  std::vector<ModelCandidate> candidates;
  std::vector<ModelTest> tests;
  std::int32_t recommended = -1;  // index of the candidate, -1 when none is fitted
  std::vector<std::string> reasons;  // Polish, one sentence each: why
};

// The candidates fitted to the set's used control points; the point tests
// at level alpha.  Throws std::bad_alloc when the library has no memory.
ModelComparison compareModels(const ControlPointSet& set, long double alpha);

// "konforemny 1 (Helmert)", "ogólno-wielomianowy 2", "izometryczny".
std::string candidateName(const ModelCandidate& c);

// The comparison as lines of text (UTF-8): the table, the tests and the
// recommendation with its reasons, decimals for the metres.
std::vector<std::string> comparisonLines(const ModelComparison& c, int decimals);

}  // namespace tp
