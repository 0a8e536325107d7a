#include "isometric_model.h"

#include <cmath>
#include <vector>

#include "conformal_model.h"
#include "fit_output.h"
#include "parallel_qr.h"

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
  const StreamingQR qr = factor_rows(3, 0, cp.n, [&](StreamingQR& q, int32_t first, int32_t last) {
    long double xrow[3], yrow[3];
    for (int32_t i = first; i <= last; ++i) {
      isometric_rows(sa, ca, (cp.x1[i] - c.xo) * c.scale, (cp.y1[i] - c.yo) * c.scale, xrow, yrow);
      q.add_row(xrow);
      q.add_row(yrow);
    }
  });
  s.columns = 3;
  s.r = qr.r_factor();
  const long double* coef = s.coef.data();
  return finish_fit(s, [&](long double x, long double y, long double& X, long double& Y) {
    conformal_value(1, coef, c, x, y, X, Y);
  });
}

}  // namespace vexfit
