// The accuracy figures of the residuals at the control points.
#pragma once

#include <cstdint>

namespace tp {

// From the residuals vx[i], vy[i], i = 1..n (metres, as the fit left them;
// the sign does not matter here) and the number of unknowns u:
//   Sx = sqrt(sum vx^2 / n), Sy = sqrt(sum vy^2 / n), S = sqrt(Sx^2 + Sy^2),
//   r = 2n - u, m0 = sqrt((sum vx^2 + sum vy^2) / r), 0 when r <= 0,
//   Smax = max_i sqrt(vx[i]^2 + vy[i]^2) and its row: the first row with
//   the strictly largest value; row 1 when no residual is above zero.
// All in long double; each figure is within a few units of the last
// place of its long double value.
struct ResidualFigures {
  long double sumVx2 = 0, sumVy2 = 0;
  long double sx = 0, sy = 0, s = 0, smax = 0, m0 = 0;
  std::int32_t smaxRow = 1;
  std::int32_t equations = 0, redundancy = 0;
};

ResidualFigures ComputeResidualFigures(const long double* vx, const long double* vy, std::int32_t n, std::int32_t u);

}  // namespace tp
