// Data snooping on a fit of a linear model (conformal or general
// polynomial) by deleting each removed point from the fit instead of
// fitting the remaining points again.  Internal C++ of the library.
//
// Model.  With R the triangular factor of the fit (R^T R = A^T A) and, for
// point j, W_j = R^-T A_j^T (c x p: p = 2 rows, X and Y, for the conformal
// model; p = 1 row that X and Y share, with H = h I, for the general
// polynomial), the fit without the set S of removed points has the normal
// matrix
//   A_S^T A_S = R^T G_S R,   G_S = I - sum_{k in S} W_k W_k^T,
// and the deletion formulas of Cook & Weisberg, "Residuals and Influence
// in Regression" (1982), give what the tests need without a refit.
// Removing point k from the current fit, with
//   V = G^-1 W_k,  D = (I - H_kk)^-1,  H_jk = W_j^T V:
//   e_j'  = e_j + H_jk D e_k          (the residuals of the other points),
//   H_jj' = H_jj + H_jk D H_jk^T      (their leverage blocks),
//   SS'   = SS - e_k^T D e_k,  r' = r - 2,
//   G'^-1 = G^-1 + V D V^T            (Sherman-Morrison-Woodbury).
// Exact for a linear model up to rounding in long double; a point is
// brought from one fit to the next in O(p^2 c) operations.  The tests of a
// fit are those of diagnostics.h on these blocks and residuals.
//
// Which point goes: the suspect with the largest T, which at given SS and
// r is the one with the largest q = e^T (I - H)^-1 e.  Only the points
// whose q could still be the largest are followed step by step.  For a
// point whose largest leverage eigenvalue is l <= l*, and the removal of a
// point k with largest eigenvalue l_k of H_kk, beta = l_k / (1 - l_k) and
// lambda = l* / (1 - l*):
//   ||H_jk D^1/2|| <= sqrt(l beta)     (Cauchy-Schwarz in the metric G^-1),
//   sqrt(q_j') <= (sqrt(q_j) + sqrt(lambda beta q_k)) / sqrt(1 - lambda beta),
//   l' <= l (1 + beta),
// so after s removals sqrt(q_j) <= a_s sqrt(q_j at the start) + g_s, two
// numbers for all points of leverage at most l* (l* grows by the factor
// 1 + beta with each removal).  Points of larger leverage are followed
// exactly from the first removal on; the others join, in the order of
// their q at the start, while this bound reaches the largest q found (or
// the q of the critical value): about as many points as there are
// suspects.  Where the bound would need l* or lambda beta near 1 (a few
// points of large leverage), every point is followed.
//
// Whether the model stays determined without the point: the rank test of
// vexfit_fit_create (rank_test.h) on the updated factor, R_S = C R with
// C^T C = G_S, its column norms, and upper bounds of the gradient sums and
// of the coordinates' uncertainty of the remaining points.  The updated
// factor keeps the centring of the first fit where a refit would take its
// own: where a pivot comes within 16 times of its bound, the remaining
// points are fitted again and that fit decides, as it does in snooping by
// refits.
//
// Accuracy against snooping by refits of the remaining points: the same
// points in the same order (but for two statistics equal to rounding), T
// and m0 to about 1e-12 relative (tests/vexfit/snooping_test.cpp).
#pragma once

#include <cstdint>
#include <vector>

#include "diagnostics.h"
#include "fit_state.h"

namespace vexfit {

// s: a conformal or general polynomial fit with its R factor; blocks: its
// point_blocks().  precision as vexfit_fit_create takes it (for the rank
// test), threads for a fit of the remaining points that the rank test may
// need.  At most max_steps removals (no limit when negative).  Throws
// std::bad_alloc.
// sigma > 0: the tests with that a-priori standard deviation
// (diagnostics.h).
SnoopResult snoop_by_deletion(const FitState& s, const std::vector<PointStatistics>& blocks, long double alpha,
                              long double precision, int32_t max_steps, int32_t threads, long double sigma = 0);

// Data snooping by fitting the remaining points again at every step
// (vexfit_fit_create with `precision`, then their tests): the way of the
// isometric model, which is not linear (its statistics are those of its
// linearisation at each fit), and the reference of the tests.
SnoopResult snoop_by_refits(const FitState& s, long double alpha, long double precision, int32_t max_steps,
                            int32_t threads, long double sigma = 0);

}  // namespace vexfit
