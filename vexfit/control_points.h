// The tables a fit reads and writes, rows 1..n (element 0 is not used).
#pragma once

#include <cstdint>

namespace vexfit {

struct ControlPoints {
  int32_t n = 0;
  const long double* x1 = nullptr;  // primary system
  const long double* y1 = nullptr;
  const long double* x2 = nullptr;  // secondary system
  const long double* y2 = nullptr;
};

// Centroids and numeric scale: xi = (x - xo) * scale, eta = (y - yo) * scale.
struct Centring {
  long double xo = 0, yo = 0, Xo = 0, Yo = 0, scale = 0;
};

struct FitOutput {
  long double* vx = nullptr;   // residuals, observed minus computed
  long double* vy = nullptr;
  long double* fit = nullptr;  // fit vector, layout as vexfit_position
};

}  // namespace vexfit
