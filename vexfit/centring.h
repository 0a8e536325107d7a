// Centroids and numeric scale of the control points.
#pragma once

#include "control_points.h"

namespace vexfit {

// xo, yo, Xo, Yo are the arithmetic means of x1, y1, x2, y2 over rows 1..n
// (compensated summation: the error is within a few units in the last
// place of the mean); scale = 1 / max_i max(|x1_i - xo|, |y1_i - yo|), so
// that every normalised argument of a control point lies in [-1, 1].
// Returns false when the maximum is zero (all control points at one place)
// or any of these values is not finite.
bool centre(const ControlPoints& cp, Centring& c);

// Neumaier's compensated sum of a[1..n].
long double compensated_sum(const long double* a, int32_t n);

}  // namespace vexfit
