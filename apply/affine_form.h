// A saved model of degree 1 (conformal or general polynomial of degree 1,
// or the isometric model) written out as one affine map of the primary
// coordinates, in the program's 80-bit arithmetic:
//
//   X = xoff + s11 x + s12 y,   Y = yoff + s21 x + s22 y
//
// (x, X north, y, Y east).  From the saved model X = Xo + a0 + a1 xi +
// a2 eta, Y = Yo + b0 + b1 xi + b2 eta, xi = (x - xo) s, eta = (y - yo) s:
// s11 = a1 s, s12 = a2 s, s21 = b1 s, s22 = b2 s and xoff = Xo + a0 -
// s11 xo - s12 yo, yoff likewise.  The conformal coefficients c[1] =
// a[1] + i b[1] give a1 = a[1], a2 = -b[1], b1 = b[1], b2 = a[1]; the
// polynomial ones a1 = a[1,0], a2 = a[0,1].  The offsets lose about one
// unit in the last place of an 80-bit grid coordinate (1e-12 m) to the
// cancellation.
#pragma once

#include <optional>

#include "apply/saved_fit.h"

namespace tp {

struct AffineForm {
  long double xoff = 0, s11 = 0, s12 = 0, yoff = 0, s21 = 0, s22 = 0;
};

// Nothing for a model of a higher degree.
std::optional<AffineForm> affineForm(const SavedFit& fit);

}  // namespace tp
