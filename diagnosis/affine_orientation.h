// Orientation of the best affine map between the control points: whether
// the secondary system is a mirror image of the primary one.
//
// Model: q_i = M p_i + e_i with p_i, q_i the centred coordinates (metres)
// and M the 2 x 2 matrix of the least-squares affine transformation,
// M = (sum q p^T)(sum p p^T)^-1.  det M < 0 means the map reverses the
// orientation, which no conformal model (a rotation with scale) can
// follow.  det M = det(sum q p^T) / det(sum p p^T); the denominator is
// positive for points that are not collinear, so the sign is that of
// det(sum q p^T).  Both determinants are formed in long double from
// centred sums; the sign is reported only when |det M| exceeds 1e-6 (a
// map that nearly collapses the plane has no meaningful orientation).
#pragma once

#include <cstdint>

namespace tp {

enum class Orientation { Same, Opposite, Undetermined };

// Rows 1..n of the four columns.
Orientation affineOrientation(const long double* x1, const long double* y1, const long double* x2,
                              const long double* y2, std::int32_t n);

}  // namespace tp
