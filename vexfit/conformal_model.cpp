#include "conformal_model.h"

#include <vector>

#include "fit_output.h"
#include "layout.h"
#include "rhs_scaling.h"
#include "parallel_qr.h"

namespace vexfit {

void conformal_value(int32_t d, const long double* coef, const Centring& c,
                     long double x, long double y, long double& X,
                     long double& Y) {
  const long double xi = (x - c.xo) * c.scale;
  const long double eta = (y - c.yo) * c.scale;
  long double re = coef[2 * d], im = coef[2 * d + 1];
  for (int32_t m = d - 1; m >= 0; --m) {
    const long double t = re * xi - im * eta + coef[2 * m];
    im = re * eta + im * xi + coef[2 * m + 1];
    re = t;
  }
  X = c.Xo + re;
  Y = c.Yo + im;
}

bool fit_conformal(int32_t d, const ControlPoints& cp, const Centring& c,
                   const FitOutput& out) {
  const int32_t u = conformal_unknowns(d);
  const long double rs = rhs_scaling(cp, c);
  if (rs == 0) return false;
  const StreamingQR qr = factor_rows(u, 1, cp.n, [&](StreamingQR& q, int32_t first, int32_t last) {
    std::vector<long double> xrow(u + 1), yrow(u + 1);
    for (int32_t i = first; i <= last; ++i) {
      const long double xi = (cp.x1[i] - c.xo) * c.scale;
      const long double eta = (cp.y1[i] - c.yo) * c.scale;
      long double pr = 1, pi = 0;  // z^m
      for (int32_t m = 0; m <= d; ++m) {
        xrow[2 * m] = pr;
        xrow[2 * m + 1] = -pi;
        yrow[2 * m] = pi;
        yrow[2 * m + 1] = pr;
        const long double t = pr * xi - pi * eta;
        pi = pr * eta + pi * xi;
        pr = t;
      }
      xrow[u] = (cp.x2[i] - c.Xo) * rs;
      yrow[u] = (cp.y2[i] - c.Yo) * rs;
      q.add_row(xrow.data());
      q.add_row(yrow.data());
    }
  });
  if (!qr.full_rank()) return false;
  std::vector<long double> coef(u), cof(u);
  qr.solve(0, coef.data());
  for (long double& a : coef) a /= rs;
  qr.cofactors(cof.data());
  store_coefficients(out, u, u, coef.data(), cof.data());
  const long double* stored = out.fit + 2;
  return store_residuals(cp, out, u,
                         [&](long double x, long double y, long double& X,
                             long double& Y) {
                           conformal_value(d, stored, c, x, y, X, Y);
                         });
}

}  // namespace vexfit
