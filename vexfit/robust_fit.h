// A robust fit of the control points: iteratively reweighted least
// squares with Huber's weights or by the Danish method, beside the tests
// and data snooping of diagnostics.h, for sets with several blunders
// (where removing the worst point at a time can mask one blunder behind
// another).  Internal C++ of the library.
//
// Model: the fit's model (conformal, general polynomial: linear in the
// normalised unknowns; isometric: the weighted closed-form rotation and
// shift) fitted with a weight w_i on both equations of point i, minimising
// sum_i w_i |e_i|^2.  Each iteration standardises the residuals of the
// current weighted fit by their redundancy in it, with the leverage block
// of the weighted fit H_ii(w) = w_i A_i (A^T W A)^-1 A_i^T (Koch 1999,
// 3.8: the cofactors of the residuals 1/w_i - A_i (A^T W A)^-1 A_i^T, times
// w_i; a point of weight near 0 keeps its whole residual):
//   s_i = sqrt(e_i^T (I - H_ii(w))^-1 e_i / 2) / sigma,
// sigma the a-priori standard deviation or, without it, the robust scale
//   sigma = median_i sqrt(e_i^T (I - H_ii(w))^-1 e_i / 2) / sqrt(ln 2)
// (the median of sqrt(chi^2(2) / 2) is sqrt(ln 2)), and gives the next
// weights, with k = 2 (a point of clean data has s_i > k with probability
// exp(-4) = 1.8 %):
//   Huber        w_i = min(1, k / s_i) (Huber, "Robust estimation of a
//                location parameter", Ann. Math. Stat. 35, 1964; for point
//                residuals of two coordinates as in Koch, "Parameter
//                estimation and hypothesis testing in linear models", 1999,
//                3.8): each blunder keeps a pull of k sigma on the fit, so
//                several blunders among few points can still bias it;
//   Danish       w_i = w_i exp(-s_i / k) when s_i > k, else 1 (the
//                reweighting of the Danish school, Krarup and Kubik; in
//                this multiplicative form as in Leick, "GPS satellite
//                surveying", 4.11.3): a blunder's weight falls towards 0
//                from iteration to iteration, a point that fits again gets
//                its weight back.
// The iteration ends when no weight changes by more than 1e-9, at most 100
// times.  A point uncheckable in the least-squares fit (H_ii with an
// eigenvalue 1) keeps weight 1.
//
// The weights find the blunders; whether a point is one is then decided
// by the tests of diagnostics.h against the least-squares fit of the
// inliers (the points of weight at least 1/2; their redundancy r_I), so
// that a scale the weights made too small (a median of few points) swamps
// no good point:
//   an inlier   T_i = q_i / (2 s_(i)^2), q_i = e_i^T (I - H_ii)^-1 e_i,
//               s_(i)^2 = (SS_I - q_i) / (r_I - 2), against F(2, r_I - 2);
//   any other   T_i = q_i / (2 s_I^2), q_i = e_i^T (I + A_i N_I^-1 A_i^T)^-1 e_i
//               (its discrepancy from the inliers' fit), s_I^2 = SS_I / r_I,
//               against F(2, r_I);
// with sigma given T_i = q_i / (2 sigma^2) against -ln(alpha) for both.
// A point whose 2 x 2 matrix there is singular within 1e-8 (it alone fixes
// part of the inliers' model) is not tested.  Without a test (r_I - 2 < 1,
// or r_I < 1 with sigma) no point is an outlier.
#pragma once

#include <cstdint>
#include <vector>

#include "fit_state.h"

namespace vexfit {

constexpr long double robust_k = 2;
constexpr int32_t robust_iterations = 100;

enum class RobustMethod { huber = 1, danish = 2 };

struct RobustResult {
  bool converged = false;
  int32_t iterations = 0;
  long double scale = 0;     // sigma of the standardisation in the last iteration
  std::vector<long double> weight, vx, vy;  // points 0..n-1; residuals of the weighted fit
  // The tests against the inliers' fit.
  int32_t inliers = 0, redundancy = 0;  // r_I = 2 inliers - u
  bool testable = false;
  long double critical_in = 0, critical_out = 0;
  std::vector<long double> statistic;
  std::vector<bool> outlier;
  int32_t outliers = 0;
};

// s: a fit with its R factor; sigma 0 for the robust scale; alpha in (0, 1).
// Throws std::bad_alloc.
RobustResult robust_fit(const FitState& s, RobustMethod method, long double sigma, long double alpha,
                        int32_t threads);

}  // namespace vexfit
