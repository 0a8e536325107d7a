#include "isometric_model.h"

#include <cmath>
#include <vector>

#include "conformal_model.h"
#include "fit_output.h"

namespace vexfit {

void isometric_rows(long double sa, long double ca, long double xi, long double eta,
                    long double* xrow, long double* yrow) {
  xrow[0] = 1;
  xrow[1] = 0;
  xrow[2] = -(sa * xi + ca * eta);
  yrow[0] = 0;
  yrow[1] = 1;
  yrow[2] = ca * xi - sa * eta;
}

FitOutcome fit_isometric(FitState& s) {
  const ControlPoints cp = s.points();
  const Centring& c = s.centring;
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
  const long double sn = sa / c.scale, cs = ca / c.scale;
  s.coef = {0, 0, ca / c.scale, sa / c.scale};
  s.cofactor = {1.0L / cp.n, 1.0L / cp.n, sn * sn * q_alpha, cs * cs * q_alpha};
  // R: the Cholesky factor of N = A^T A of the linearised rows.  N00 = N11
  // = n, N01 = 0, and (sa xi + ca eta)^2 + (ca xi - sa eta)^2 = xi^2 + eta^2;
  // about the centroid N02 and N12 vanish but for rounding, so N is
  // diagonally dominant and the factor as accurate as a QR of the rows.
  long double n02 = 0, n12 = 0, n22 = 0;
  for (int32_t i = 1; i <= cp.n; ++i) {
    long double xrow[3], yrow[3];
    const long double xi = (cp.x1[i] - c.xo) * c.scale, eta = (cp.y1[i] - c.yo) * c.scale;
    isometric_rows(sa, ca, xi, eta, xrow, yrow);
    n02 += xrow[2];
    n12 += yrow[2];
    n22 += xi * xi + eta * eta;
  }
  const long double rn = std::sqrt(static_cast<long double>(cp.n));
  const long double r02 = n02 / rn, r12 = n12 / rn;
  s.columns = 3;
  s.r = {rn, 0, r02, 0, rn, r12, 0, 0, std::sqrt(n22 - r02 * r02 - r12 * r12)};
  const long double* coef = s.coef.data();
  return finish_fit(s, [&](long double x, long double y, long double& X, long double& Y) {
    conformal_value(1, coef, c, x, y, X, Y);
  });
}

}  // namespace vexfit
