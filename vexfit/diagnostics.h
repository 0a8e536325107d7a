// Tests of the single control points of a least-squares fit: leverage,
// leave-one-out residuals, the externally studentised test of each point,
// and data snooping.  Internal C++ of the library.
//
// Model.  The fit solves the 2n equations of n control points (one X and
// one Y equation each) for c unknowns, A b = y + e, with R the upper
// triangular factor of A = Q R (so R^T R = A^T A) and e = y - A b the
// residuals (observed minus computed), redundancy r = 2n - u.  Point i owns
// the two rows A_i (2 x c) and the residual pair e_i = (vx_i, vy_i).
// Assumptions of the test: the coordinate errors are independent, normal,
// of one variance sigma^2 (unit weights).
//
//   leverage block   H_ii = A_i (R^T R)^-1 A_i^T = W_i^T W_i,
//                    W_i = R^-T A_i^T (two triangular solves; the hat
//                    matrix is never formed), reported as h_i = tr H_ii / 2;
//   leave-one-out    e_(i) = (I - H_ii)^-1 e_i: the discrepancy of the
//                    point against the fit of all the other points, exact
//                    for a linear model (no refit);
//   test statistic   q_i = e_i^T (I - H_ii)^-1 e_i,
//                    s_(i)^2 = (SS - q_i) / (r - 2) the variance estimate
//                    without the point (SS - q_i is the sum of squares of
//                    the fit without it),
//                    T_i = q_i / (2 s_(i)^2) ~ F(2, r - 2) when the point
//                    is no outlier; the point is suspect when
//                    T_i > F_{1-alpha}(2, r - 2).
// These are the deletion formulas of Cook & Weisberg, "Residuals and
// Influence in Regression" (1982), for a set of cases deleted together (here
// the 2 equations of a point).  T is the exact-distribution form of Pope's
// tau test (Pope 1976, "The statistics of residuals and the detection of
// outliers", NOAA TR NOS 65 NGS 1: the internally studentised statistic
// q_i / (2 m0^2) maps monotonically onto T); testing every point in turn
// and removing the worst is Baarda's data snooping (1968, "A testing
// procedure for use in geodetic networks"); Teunissen, "Testing theory: an
// introduction" (2000) derives the F-test of a point's two-dimensional
// misclosure in this form.  Every point is tested at the same level alpha
// (default 0.001, Baarda's customary level), with no correction for the
// number of tests.
//
// A model that is not linear (the isometric one) is treated at its
// linearisation at the solution: the design rows are the derivatives of the
// model there, and the figures are first-order approximations (their error
// is of the order of residual^2 / extent of the points).
//
// With an a-priori standard deviation sigma of a coordinate (known, not
// estimated; Baarda's w-test in two dimensions) the point's statistic is
//   T_i = q_i / (2 sigma^2) ~ chi^2(2) / 2 = F(2, infinity),
// suspect when T_i > -ln(alpha) (the upper alpha point of chi^2(2) is
// -2 ln alpha); it needs no degree of freedom beyond the point's own, so
// every point that is not uncheckable is tested when r >= 1.  A variance
// inflated by other blunders then hides no point (masking through s_(i)).
//
// Degenerate cases:
//   - r - 2 < 1: s_(i) has no degree of freedom; leverage and leave-one-out
//     residuals are still given, the test is not possible;
//   - an eigenvalue of H_ii within 1e-8 of 1: a direction of the point is
//     fixed by the point alone (removing it leaves the model undetermined),
//     so the fit cannot check it; the point is reported as such and
//     nothing is divided by 1 - 1;
//   - SS - q_i <= 0 (the other points fit exactly, e.g. noise-free data):
//     T_i is +infinity when q_i > 0 and 0 when q_i = 0.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace vexfit {

enum class PointVerdict {
  accepted,     // tested, T below the critical value
  suspect,      // tested, T above the critical value
  no_test,      // r - 2 < 1: no test possible
  uncheckable,  // H_ii has an eigenvalue 1: the fit cannot check the point
};

struct PointStatistics {
  long double h11 = 0, h12 = 0, h22 = 0;  // leverage block (X, Y)
  long double leverage = 0;               // tr H_ii / 2
  long double loo_x = 0, loo_y = 0;       // leave-one-out residuals
  long double statistic = 0;              // T_i (0 unless tested)
  PointVerdict verdict = PointVerdict::no_test;
};

struct DiagnosisSummary {
  long double alpha = 0;
  long double sigma = 0;     // a-priori standard deviation of a coordinate; 0: estimated
  long double critical = 0;  // F_{1-alpha}(2, r - 2), with sigma -ln(alpha); 0 when no test
  int32_t denominator_df = 0;  // r - 2
  bool testable = false;       // r - 2 >= 1; with sigma r >= 1
  int32_t suspects = 0;
  int32_t most_significant = -1;  // the suspect with the largest T, or -1
};

constexpr long double default_alpha = 0.001L;

// A leverage eigenvalue this close to 1 counts as 1.  The leverages come
// from triangular solves in long double (relative error near 1e-17 for
// the conditions of these design matrices), and 1 / (1 - h) multiplies
// the rounding of the residuals (about 1e-12 m at grid magnitudes): below
// 1e-8 the leave-one-out figures would be rounding amplified beyond 1e-4 m.
constexpr long double unit_eigenvalue_margin = 1e-8L;

// The fit as the statistics need it.  r: columns x columns, row-major,
// upper triangular; vx, vy: the residuals of points 0..n-1.
struct FitForDiagnosis {
  int32_t columns = 0;
  const long double* r = nullptr;
  int32_t n = 0;
  int32_t redundancy = 0;
  long double sum_of_squares = 0;
  const long double* vx = nullptr;
  const long double* vy = nullptr;
};

// Writes the design rows of point i (0-based) into rows[0 .. count *
// columns) and returns count: 2 (an X and a Y row) or 1 (a row that the X
// and the Y equation share, with separate unknowns for X and Y, as in the
// general polynomial model; then H_ii = h I with h from that row).
using DesignRows = std::function<int32_t(int32_t point, long double* rows)>;

// The figures of one point from its leverage block (h11, h12, h22 set in
// p) and residuals e = (ex, ey):
//   largest_eigenvalue   of H_ii;
//   leave_one_out        leverage, loo_x, loo_y, and the verdict
//                        uncheckable (loo 0) or, for now, no_test;
//   deletion_square      q = e^T (I - H_ii)^-1 e (0 for an uncheckable
//                        point), what the sum of squares loses without it;
//   test_point           statistic and verdict at the level of `sum` in a
//                        fit with this sum of squares (after leave_one_out).
// diagnose() is these over every point; snooping (snooping.h) applies them
// to the blocks of the fits without the points it removes.
long double largest_eigenvalue(const PointStatistics& p);
void leave_one_out(PointStatistics& p, long double ex, long double ey);
long double deletion_square(const PointStatistics& p, long double ex, long double ey);
void test_point(PointStatistics& p, long double ex, long double ey, const DiagnosisSummary& sum,
                long double sum_of_squares);
// alpha, the degrees of freedom r - 2, testable and the critical value;
// sigma > 0: the tests with that a-priori standard deviation.
DiagnosisSummary test_summary(int32_t redundancy, long double alpha, long double sigma = 0);

// F_{1-alpha}(2, df) by Boost.Math; 0 when df < 1 or alpha not in (0, 1).
long double critical_value(long double alpha, int32_t df);

// Upper tail probability of F(2, df) at t (the p-value of a test); 1 for
// t <= 0 or df < 1.
long double tail_probability(long double t, int32_t df);

// The statistics of every point into out[0 .. n).  alpha in (0, 1).  More
// than 40 000 points are done on up to thread_width(threads) threads
// (options.h): `rows` must then be safe to call from several threads at
// once.
DiagnosisSummary diagnose(const FitForDiagnosis& fit, const DesignRows& rows,
                          long double alpha, PointStatistics* out, int32_t threads = 0);
// The same in its two parts: the leverage blocks and leave-one-out
// residuals, which do not depend on the level (threaded as above), then
// the tests of every point at level alpha.
void point_blocks(const FitForDiagnosis& fit, const DesignRows& rows, PointStatistics* out, int32_t threads = 0);
DiagnosisSummary test_points(const FitForDiagnosis& fit, long double alpha, PointStatistics* out,
                             long double sigma = 0);

// Data snooping.  `refit` fits the model to the points listed in `active`
// (indices into the original points, ascending) and fills m0 and the
// statistics of those points (in the order of `active`) at its level alpha;
// it returns false
// when the model cannot be determined from them.
struct SnoopFit {
  long double m0 = 0;
  DiagnosisSummary summary;
  std::vector<PointStatistics> points;
};
using Refit = std::function<bool(const std::vector<int32_t>& active, SnoopFit& fit)>;

struct SnoopStep {
  int32_t removed = -1;        // original index of the point removed
  long double statistic = 0;   // its T in the fit it was removed from
  long double m0_after = 0;    // m0 of the fit without it (and the earlier ones)
};

struct SnoopResult {
  bool fitted = false;         // the fit of all points succeeded
  long double m0_initial = 0;
  std::vector<SnoopStep> steps;
  // The last step wanted to remove a suspect, but the model would not have
  // been determinable without it.
  bool stopped_undeterminable = false;
  // A suspect remained after max_steps removals.
  bool stopped_at_limit = false;
  std::vector<int32_t> remaining;  // active points after the last step
  // Points whose tests were brought from fit to fit (snoop_by_deletion,
  // snooping.h); 0 for snooping by refits, which tests every point anew.
  int32_t followed = 0;
};

// Removes the most significant suspect and refits, while a suspect remains
// and the fit without it succeeds (the level alpha is the refit's), at most
// max_steps times (no limit when negative).  `initial`, when given, is the
// fit of all points already made (refit is then not called for it).
SnoopResult snoop(int32_t n, const Refit& refit, int32_t max_steps = -1,
                  const SnoopFit* initial = nullptr);

}  // namespace vexfit
