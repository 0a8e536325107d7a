#include "isometric_model.h"

#include <cmath>

#include "conformal_model.h"
#include "fit_output.h"
#include "layout.h"

namespace vexfit {

bool fit_isometric(const ControlPoints& cp, const Centring& c,
                   const FitOutput& out) {
  long double cross = 0, dot = 0, p2 = 0;
  for (int32_t i = 1; i <= cp.n; ++i) {
    const long double px = cp.x1[i] - c.xo, py = cp.y1[i] - c.yo;
    const long double qx = cp.x2[i] - c.Xo, qy = cp.y2[i] - c.Yo;
    cross += px * qy - py * qx;
    dot += px * qx + py * qy;
    p2 += px * px + py * py;
  }
  const long double alpha = std::atan2(cross, dot);
  const long double ca = std::cos(alpha), sa = std::sin(alpha);
  const long double q_alpha = 1 / p2;
  const long double coef[4] = {0, 0, ca / c.scale, sa / c.scale};
  const long double sn = sa / c.scale, cs = ca / c.scale;
  const long double cof[4] = {1.0L / cp.n, 1.0L / cp.n, sn * sn * q_alpha,
                              cs * cs * q_alpha};
  store_coefficients(out, isometric_unknowns, 4, coef, cof);
  const long double* stored = out.fit + 2;
  return store_residuals(cp, out, isometric_unknowns,
                         [&](long double x, long double y, long double& X,
                             long double& Y) {
                           conformal_value(1, stored, c, x, y, X, Y);
                         });
}

}  // namespace vexfit
