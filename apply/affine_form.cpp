#include "apply/affine_form.h"

namespace tp {

std::optional<AffineForm> affineForm(const SavedFit& f) {
  if (f.model != 3 && f.degree != 1) return std::nullopt;
  const long double s = f.scale;
  const auto& c = f.coefficients;
  long double a0, a1, a2, b0, b1, b2;
  if (f.model == 2) {
    // Pairs (0,0), (0,1), (1,0): a[1,0] belongs to xi, a[0,1] to eta.
    a0 = c[0], a2 = c[1], a1 = c[2];
    b0 = c[3], b2 = c[4], b1 = c[5];
  } else {
    // (a[1] + i b[1]) (xi + i eta) = a[1] xi - b[1] eta + i (b[1] xi + a[1] eta).
    a0 = c[0], b0 = c[1];
    a1 = c[2], a2 = -c[3];
    b1 = c[3], b2 = c[2];
  }
  AffineForm t;
  t.s11 = a1 * s;
  t.s12 = a2 * s;
  t.s21 = b1 * s;
  t.s22 = b2 * s;
  t.xoff = f.Xo + a0 - t.s11 * f.xo - t.s12 * f.yo;
  t.yoff = f.Yo + b0 - t.s21 * f.xo - t.s22 * f.yo;
  return t;
}

}  // namespace tp
