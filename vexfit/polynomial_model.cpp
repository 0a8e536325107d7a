#include "polynomial_model.h"

#include <vector>

#include "fit_output.h"
#include "layout.h"
#include "rhs_scaling.h"
#include "parallel_qr.h"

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

bool fit_polynomial(int32_t d, const ControlPoints& cp, const Centring& c,
                    const FitOutput& out) {
  const int32_t h = polynomial_terms(d);
  const int32_t u = polynomial_unknowns(d);
  const long double rs = rhs_scaling(cp, c);
  if (rs == 0) return false;
  const StreamingQR qr = factor_rows(h, 2, cp.n, [&](StreamingQR& q, int32_t first, int32_t last) {
    std::vector<long double> row(h + 2), xp(d + 1), ep(d + 1);
    for (int32_t i = first; i <= last; ++i) {
      const long double xi = (cp.x1[i] - c.xo) * c.scale;
      const long double eta = (cp.y1[i] - c.yo) * c.scale;
      xp[0] = ep[0] = 1;
      for (int32_t k = 1; k <= d; ++k) {
        xp[k] = xp[k - 1] * xi;
        ep[k] = ep[k - 1] * eta;
      }
      int32_t col = 0;
      for (int32_t a = 0; a <= d; ++a)
        for (int32_t b = 0; b <= d - a; ++b) row[col++] = xp[a] * ep[b];
      row[h] = (cp.x2[i] - c.Xo) * rs;
      row[h + 1] = (cp.y2[i] - c.Yo) * rs;
      q.add_row(row.data());
    }
  });
  if (!qr.full_rank()) return false;
  // X and Y share the design matrix, hence also (A^T A)^-1: the cofactor of
  // b[i,j] equals that of a[i,j].
  std::vector<long double> coef(u), cof(u);
  qr.solve(0, coef.data());
  qr.solve(1, coef.data() + h);
  for (long double& a : coef) a /= rs;
  qr.cofactors(cof.data());
  for (int32_t k = 0; k < h; ++k) cof[h + k] = cof[k];
  store_coefficients(out, u, u, coef.data(), cof.data());
  const long double* stored = out.fit + 2;
  return store_residuals(cp, out, u,
                         [&](long double x, long double y, long double& X,
                             long double& Y) {
                           polynomial_value(d, stored, c, x, y, X, Y);
                         });
}

}  // namespace vexfit
