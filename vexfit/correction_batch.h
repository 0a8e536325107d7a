// The Hausbrandt correction of many points at once: the sums in double
// through the vectorised kernel of correction_sums.h, with an error bound
// per point, and the 80-bit computation of hausbrandt.h wherever that bound
// does not guarantee 1e-9 m.
//
// Model: as hausbrandt.h, dx = sum w_i vx_i / sum w_i, w_i = 1 / d_i^2.
// Coordinates are taken relative to a centre (the middle of the control
// positions' bounding box): at 7.5e6 m a double resolves only 9.3e-10 m,
// relative to the centre of an area of some tens of kilometres 3.6e-12 m.
//
// Error bound (u = 2^-53, v_i the residuals, V = max |v_i|, Rv the larger
// of the ranges max v - min v of vx and vy, n the control points):
//  * the centred point a and positions p_i are rounded to double once, so
//    each component of a - p_i is computed within
//    E = 1.01 u (|a|_inf + P) + u |a - p_i|_inf,  P = max |p_i|_inf;
//  * hence d_i^2 within the relative rho_i = 2 sqrt(2) t + 2 t^2 + 3u,
//    t = E / d_i, and each weight within eps_i = rho_i / (1 - rho_i) + 4u
//    (the shared division adds three roundings); the largest eps_i belongs
//    to the nearest control position, whose d^2 the kernel returns;
//  * weights perturbed by at most eps change a weighted mean by at most
//    eps / (1 - eps) Rv (the mean lies between the smallest and the largest
//    v_i), and the recursive sums of n terms add at most (2n + 4) u V
//    (Higham, Accuracy and Stability of Numerical Algorithms, 2002, 4.2);
//  * the 80-bit computation itself errs by the same terms with
//    u80 = 2^-64 and distances formed from long double coordinates
//    directly (rho80 below 8 u80).
// B = 1.25 (B_double + B_80) bounds |dx_fast - dx_80| (and dy).  Points with
// B > 1e-9 m, with t > 1e-4 (a point closer to a control position than
// about 10^4 E, where the linearisation above is no longer safe), with sums
// that are not finite, or beyond 1e60 m are computed in 80-bit instead;
// points within the coincidence tolerance of control positions keep the
// exact mean of their residuals (control_index.h), NaN points give NaN.
#pragma once

#include <cstddef>
#include <cstdint>

#include "control_index.h"
#include "correction_sums.h"

namespace vexfit {

// The largest difference, in metres, of a correction from the 80-bit
// computation that the batch lets through.
inline constexpr double kBatchTolerance = 1e-9;

// What the kernel needs from the control points, built once with the index.
struct CorrectionBasis {
  bool usable = false;  // false: every point goes the 80-bit way
  long double cx = 0, cy = 0;  // the centre
  SumsPlan plan;
  double pmax = 0;   // P
  double vmax = 0;   // V
  double vrange = 0; // Rv
};

CorrectionBasis make_correction_basis(const ControlResiduals& cr);

// The bound B above for a point with centred double coordinates (ax, ay)
// whose smallest computed squared distance is d2min; +inf where the bound
// does not apply (t > 1e-4, d2min not positive or not finite).
double correction_error_bound(const CorrectionBasis& b, double ax, double ay, double d2min);

// How the points of a batch were corrected.
struct BatchCounts {
  std::size_t exact = 0;     // coincident with control positions
  std::size_t fast = 0;      // double sums within the tolerance
  std::size_t fallback = 0;  // 80-bit (including NaN points)
};

// Corrections of count points with model values (X[k], Y[k]), written to
// dx[k], dy[k]; index built from cr.  kernel: the variant of the sums
// (nullptr: every point in 80-bit, as hausbrandt.h).  Each dx, dy lies within
// kBatchTolerance of what hausbrandt(cr, &index, X, Y, ...) gives, and
// equals it bit for bit where that is computed instead.
BatchCounts correct_batch(const ControlResiduals& cr, const ControlIndex& index, std::size_t count,
                          const long double* X, const long double* Y, long double* dx,
                          long double* dy, SumsKernel kernel);

}  // namespace vexfit
