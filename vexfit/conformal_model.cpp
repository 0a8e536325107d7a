#include "conformal_model.h"

#include <vector>

#include "fit_output.h"
#include "parallel_qr.h"
#include "rank_test.h"
#include "rhs_scaling.h"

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

void conformal_rows(int32_t d, long double xi, long double eta, long double* xrow,
                    long double* yrow) {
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
}

FitOutcome fit_conformal(FitState& s, const std::vector<long double>& perturbation, int32_t threads) {
  const int32_t d = s.degree, u = s.u;
  const ControlPoints cp = s.points();
  const Centring& c = s.centring;
  const long double rs = rhs_scaling(cp, c);
  if (rs == 0) return FitOutcome::failure(VEXFIT_E_NOT_FINITE);
  const StreamingQR qr = factor_rows(u, 1, cp.n, threads, [&](StreamingQR& q, int32_t first, int32_t last) {
    std::vector<long double> xrow(u + 1), yrow(u + 1);
    for (int32_t i = first; i <= last; ++i) {
      const long double xi = (cp.x1[i] - c.xo) * c.scale;
      const long double eta = (cp.y1[i] - c.yo) * c.scale;
      conformal_rows(d, xi, eta, xrow.data(), yrow.data());
      xrow[u] = (cp.x2[i] - c.Xo) * rs;
      yrow[u] = (cp.y2[i] - c.Yo) * rs;
      q.add_row(xrow.data());
      q.add_row(yrow.data());
    }
  });
  if (const FitOutcome rank = check_rank(qr, perturbation, &s, s.coordinate_delta); !rank.ok()) return rank;
  s.coef.assign(u, 0.0L);
  s.cofactor.assign(u, 0.0L);
  qr.solve(0, s.coef.data());
  for (long double& a : s.coef) a /= rs;
  qr.cofactors(s.cofactor.data());
  s.columns = u;
  s.r = qr.r_factor();
  const long double* coef = s.coef.data();
  return finish_fit(s, [&](long double x, long double y, long double& X, long double& Y) {
    conformal_value(d, coef, c, x, y, X, Y);
  });
}

}  // namespace vexfit
