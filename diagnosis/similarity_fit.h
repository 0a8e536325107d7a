// Closed-form least-squares similarity (Helmert) transformation, used to
// compare the control points as given with one list's x and y exchanged.
//
// Model: Q = t + m R(alpha) P for the points P_i = (x1_i, y1_i) and
// Q_i = (x2_i, y2_i) in metres, t the shift, m the scale, R the rotation
// by alpha (counter-clockwise in the (x, y) plane of the lists).  With
// p_i, q_i the coordinates centred on their means (long double,
// two-pass), the least-squares solution is
//   a = m cos(alpha) = sum(p.q) / sum|p|^2,  b = m sin(alpha) = sum(p x q) / sum|p|^2,
//   SS = sum|q|^2 - ((sum p.q)^2 + (sum p x q)^2) / sum|p|^2,
//   m0 = sqrt(SS / (2n - 4)),
// the four-parameter fit that the conformal model of degree 1 makes (the
// planar case of Umeyama, "Least-squares estimation of transformation
// parameters between two point patterns", IEEE PAMI 13, 1991).  Cancellation in SS
// leaves an absolute error near 1e-19 sum|q|^2, far below the m0 of real
// data.
#pragma once

#include <cstdint>

namespace tp {

struct SimilarityFit {
  bool ok = false;         // n >= 3 and the primary points not all at one place
  long double m0 = 0;      // metres
  long double rotation = 0;  // alpha, radians in (-pi, pi]
  long double scale = 0;   // m
};

// Rows 1..n of the four columns; swapSecondary takes (y2, x2) for (x2, y2).
SimilarityFit fitSimilarity(const long double* x1, const long double* y1, const long double* x2,
                            const long double* y2, std::int32_t n, bool swapSecondary);

}  // namespace tp
