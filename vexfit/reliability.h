// Reliability of the control points of a fit: how much of each point's
// error its residual shows, and the smallest blunder the test of the point
// finds with a given power.  Internal C++ of the library.
//
// Model (Baarda 1968, "A testing procedure for use in geodetic networks";
// Teunissen, "Testing theory: an introduction", 2000, ch. 4): with the
// leverage block H_ii of point i (diagnostics.h), a blunder b = (bX, bY)
// in its secondary coordinates enters its residual as (I - H_ii) b and
// its test statistic with the non-centrality
//   lambda = b^T (I - H_ii) b / sigma^2.
//   redundancy numbers   1 - h_i (h_i = tr H_ii / 2, the mean of the two
//                        axes: the part of an error the residual shows),
//                        and 1 - l_i for the largest eigenvalue l_i of H_ii
//                        (the worst direction);
//   lambda0              the non-centrality at which the test of the
//                        point at level alpha rejects with probability
//                        `power`: of chi^2(2) (sigma known; critical value
//                        -2 ln alpha) or of F(2, r - 2) (sigma estimated:
//                        T_i = q_i / (2 s_(i)^2) with s_(i) free of the
//                        point's blunder, so T_i ~ F'(2, r - 2, lambda));
//   MDB                  sigma sqrt(lambda0 / (1 - l_i)) in the worst
//                        direction, sigma sqrt(lambda0 / (1 - H_ii,XX)) for
//                        a blunder in X alone and likewise in Y; sigma is
//                        the a-priori one or, without it, m0 of the fit.
// lambda0 is found by TOMS 748 on the monotone power function (Boost.Math
// non_central_chi_squared and non_central_f, in double), to a relative
// 1e-12.  An uncheckable point has no MDB (infinity); without a test
// (r - 2 < 1 and sigma estimated) no point has one.
#pragma once

#include <cstdint>

#include "diagnostics.h"

namespace vexfit {

// lambda0 for the level, the power and the degrees of freedom of the
// denominator (df > 0: F(2, df); df <= 0: chi^2(2), sigma known); 0 when
// alpha or power lies outside (0, 1).
long double noncentrality(long double alpha, long double power, int32_t df);

struct PointReliability {
  long double redundancy = 0;      // 1 - h
  long double redundancy_min = 0;  // 1 - largest eigenvalue of H_ii
  long double mdb = 0, mdb_x = 0, mdb_y = 0;  // metres; infinity for an uncheckable point
};

// From the point's leverage block (p.h11, p.h12, p.h22), lambda0 and sigma.
PointReliability point_reliability(const PointStatistics& p, long double lambda0, long double sigma);

}  // namespace vexfit
