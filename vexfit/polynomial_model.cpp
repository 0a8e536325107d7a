#include "polynomial_model.h"

#include <vector>

#include "fit_output.h"
#include "parallel_qr.h"
#include "rank_test.h"
#include "rhs_scaling.h"

namespace vexfit {

namespace {

// Horner in eta of sum_{j=0..d-i} p[j] eta^j, p the coefficients of pair (i, 0..).
long double inner(const long double* p, int32_t top, long double eta) {
  long double s = p[top];
  for (int32_t j = top - 1; j >= 0; --j) s = s * eta + p[j];
  return s;
}

// Offset of pair (i, 0) in the pair order.
int32_t pair_offset(int32_t d, int32_t i) { return i * (d + 1) - i * (i - 1) / 2; }

long double polynomial_part(int32_t d, const long double* p, long double xi,
                            long double eta) {
  long double s = inner(p + pair_offset(d, d), 0, eta);
  for (int32_t i = d - 1; i >= 0; --i)
    s = s * xi + inner(p + pair_offset(d, i), d - i, eta);
  return s;
}

}  // namespace

void polynomial_value(int32_t d, const long double* coef, const Centring& c,
                      long double x, long double y, long double& X,
                      long double& Y) {
  const long double xi = (x - c.xo) * c.scale;
  const long double eta = (y - c.yo) * c.scale;
  X = c.Xo + polynomial_part(d, coef, xi, eta);
  Y = c.Yo + polynomial_part(d, coef + polynomial_terms(d), xi, eta);
}

void polynomial_row(int32_t d, long double xi, long double eta, long double* row) {
  long double xp[10], ep[10];
  monomial_powers(d, xi, eta, xp, ep);
  int32_t col = 0;
  for (int32_t a = 0; a <= d; ++a)
    for (int32_t b = 0; b <= d - a; ++b) row[col++] = xp[a] * ep[b];
}

FitOutcome fit_polynomial(FitState& s, const std::vector<long double>& perturbation, int32_t threads) {
  const int32_t d = s.degree;
  const int32_t h = polynomial_terms(d);
  const int32_t u = s.u;
  const ControlPoints cp = s.points();
  const Centring& c = s.centring;
  const long double rs = rhs_scaling(cp, c);
  if (rs == 0) return FitOutcome::failure(VEXFIT_E_NOT_FINITE);
  const StreamingQR qr = factor_rows(h, 2, cp.n, threads, [&](StreamingQR& q, int32_t first, int32_t last) {
    std::vector<long double> row(h + 2);
    for (int32_t i = first; i <= last; ++i) {
      const long double xi = (cp.x1[i] - c.xo) * c.scale;
      const long double eta = (cp.y1[i] - c.yo) * c.scale;
      polynomial_row(d, xi, eta, row.data());
      row[h] = (cp.x2[i] - c.Xo) * rs;
      row[h + 1] = (cp.y2[i] - c.Yo) * rs;
      q.add_row(row.data());
    }
  });
  if (const FitOutcome rank = check_rank(qr, perturbation, &s, s.coordinate_delta); !rank.ok()) return rank;
  // X and Y share the design matrix, hence also (A^T A)^-1: the cofactor of
  // b[i,j] equals that of a[i,j].
  s.coef.assign(u, 0.0L);
  s.cofactor.assign(u, 0.0L);
  qr.solve(0, s.coef.data());
  qr.solve(1, s.coef.data() + h);
  for (long double& a : s.coef) a /= rs;
  qr.cofactors(s.cofactor.data());
  for (int32_t k = 0; k < h; ++k) s.cofactor[h + k] = s.cofactor[k];
  s.columns = h;
  s.r = qr.r_factor();
  const long double* coef = s.coef.data();
  return finish_fit(s, [&](long double x, long double y, long double& X, long double& Y) {
    polynomial_value(d, coef, c, x, y, X, Y);
  });
}

}  // namespace vexfit
