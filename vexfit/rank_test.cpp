#include "rank_test.h"

#include <cfloat>
#include <cmath>

#include "centring.h"
#include "polynomial_model.h"

namespace vexfit {

namespace {

// Smallest k in [k, 15] with v an integer multiple of 10^-k (up to the
// rounding of reading v, relative eps, and of the product), or 16 when
// there is none or the products get too large to tell: the tolerance
// 16 eps |v 10^k| must stay below 0.05 of a unit, while one more decimal
// leaves at least 0.1 of it.
int decimals_of(long double v, int k, long double eps) {
  long double p = 1;
  for (int i = 0; i < k; ++i) p *= 10;
  for (; k <= 15; ++k, p *= 10) {
    const long double w = std::fabs(v * p);
    const long double tolerance = 16 * eps * (w > 1 ? w : 1);
    if (!(tolerance < 0.05L)) return 16;  // also NaN
    // w < 0.003 / eps <= 2^55: the truncation fits in int64_t.
    const long double t = static_cast<long double>(static_cast<int64_t>(w));
    if (w - t <= tolerance || (t + 1) - w <= tolerance) return k;
  }
  return 16;
}
}  // namespace

long double coordinate_uncertainty(const FitState& s, long double stated) {
  long double largest = 0;
  for (int32_t i = 1; i <= s.n; ++i) {
    const long double ax = std::fabs(s.x1[i]), ay = std::fabs(s.y1[i]);
    if (ax > largest) largest = ax;
    if (ay > largest) largest = ay;
  }
  const long double floor = coordinate_floor * largest;
  if (stated > 0) return std::fmax(stated, floor);
  int k = 0;
  for (int32_t i = 1; i <= s.n && k <= 15; ++i) {
    k = decimals_of(s.x1[i], k, s.input_epsilon);
    if (k <= 15) k = decimals_of(s.y1[i], k, s.input_epsilon);
  }
  if (k > 15) return floor;
  long double p = 1;  // 10^k, exact
  for (int i = 0; i < k; ++i) p *= 10;
  return std::fmax(0.5L / p, floor);
}

int point_decimals(long double x, long double y, long double eps) {
  const int k = decimals_of(x, 0, eps);
  return k <= 15 ? decimals_of(y, k, eps) : 16;
}

void add_gradient_squares(const FitState& s, long double x, long double y, long double sign, long double* g2) {
  const Centring& c = s.centring;
  const int32_t d = s.degree;
  const long double xi = (x - c.xo) * c.scale, eta = (y - c.yo) * c.scale;
  if (s.model == Model::conformal) {
    // Re z^m and Im z^m have gradients of length m |z|^(m-1) (Cauchy-
    // Riemann); each of the columns of a[m] and b[m] holds one of them
    // in the X row and the other in the Y row.
    const long double r = d > 1 ? std::sqrt(xi * xi + eta * eta) : 0;  // |z| <= sqrt(2)
    long double rm = 1;  // |z|^(m-1)
    for (int32_t m = 1; m <= d; ++m) {
      const long double g = m * rm;
      g2[2 * m] += sign * (2 * g * g);
      g2[2 * m + 1] += sign * (2 * g * g);
      rm *= r;
    }
  } else {
    long double xp[10], ep[10];
    monomial_powers(d, xi, eta, xp, ep);
    int32_t col = 0;
    for (int32_t a = 0; a <= d; ++a)
      for (int32_t b = 0; b <= d - a; ++b, ++col) {
        const long double gx = a > 0 ? a * xp[a - 1] * ep[b] : 0;
        const long double gy = b > 0 ? b * xp[a] * ep[b - 1] : 0;
        g2[col] += sign * (gx * gx + gy * gy);
      }
  }
}

std::vector<long double> gradient_squares(const FitState& s) {
  const int32_t columns = s.model == Model::conformal ? s.u : polynomial_terms(s.degree);
  std::vector<long double> g2(columns, 0.0L);
  for (int32_t i = 1; i <= s.n; ++i) add_gradient_squares(s, s.x1[i], s.y1[i], 1, g2.data());
  return g2;
}

std::vector<long double> perturbation_from(std::vector<long double> g2, long double delta, long double scale) {
  const long double unit = perturbation_margin * std::sqrt(2.0L) * delta * scale;
  for (long double& g : g2) g = unit * std::sqrt(std::fmax(g, 0.0L));
  return g2;
}

std::vector<long double> perturbation_bounds(const FitState& s, long double delta) {
  if (s.model == Model::isometric || !(delta > 0)) return {};
  return perturbation_from(gradient_squares(s), delta, s.centring.scale);
}

namespace {

// The design rows of the point (xi, eta) and their derivatives by xi and
// by eta: 2 rows for the conformal model, 1 for the general polynomial.
int32_t rows_and_gradients(const FitState& s, long double xi, long double eta, long double* a, long double* gxi,
                           long double* geta) {
  const int32_t d = s.degree;
  if (s.model == Model::conformal) {
    // X row [Re z^m, -Im z^m], Y row [Im z^m, Re z^m]; d z^m / d xi = w,
    // d z^m / d eta = i w, w = m z^(m-1).
    const int32_t u = s.u;
    long double pr = 1, pi = 0, wr = 0, wi = 0;  // z^m and w
    for (int32_t m = 0; m <= d; ++m) {
      a[2 * m] = pr, a[2 * m + 1] = -pi, a[u + 2 * m] = pi, a[u + 2 * m + 1] = pr;
      gxi[2 * m] = wr, gxi[2 * m + 1] = -wi, gxi[u + 2 * m] = wi, gxi[u + 2 * m + 1] = wr;
      geta[2 * m] = -wi, geta[2 * m + 1] = -wr, geta[u + 2 * m] = wr, geta[u + 2 * m + 1] = -wi;
      // w of m + 1 is (m + 1) z^m.
      wr = (m + 1) * pr, wi = (m + 1) * pi;
      const long double t = pr * xi - pi * eta;
      pi = pr * eta + pi * xi;
      pr = t;
    }
    return 2;
  }
  long double xp[10], ep[10];
  monomial_powers(d, xi, eta, xp, ep);
  int32_t col = 0;
  for (int32_t i = 0; i <= d; ++i)
    for (int32_t j = 0; j <= d - i; ++j, ++col) {
      a[col] = xp[i] * ep[j];
      gxi[col] = i > 0 ? i * xp[i - 1] * ep[j] : 0;
      geta[col] = j > 0 ? j * xp[i] * ep[j - 1] : 0;
    }
  return 1;
}

}  // namespace

long double pivot_change(const FitState& s, const std::vector<long double>& r, int32_t c, int32_t j,
                         long double delta) {
  // c_k of column j on the columns before it: R_<j c = R_<j,j.
  std::vector<long double> coef(static_cast<std::size_t>(j));
  for (int32_t k = j - 1; k >= 0; --k) {
    long double t = r[static_cast<std::size_t>(k) * c + j];
    for (int32_t m = k + 1; m < j; ++m) t -= r[static_cast<std::size_t>(k) * c + m] * coef[m];
    coef[k] = t / r[static_cast<std::size_t>(k) * c + k];
  }
  std::vector<long double> a(2 * static_cast<std::size_t>(c)), gxi(a.size()), geta(a.size());
  const Centring& z = s.centring;
  long double norm2 = 0, total = 0;
  for (int32_t i = 1; i <= s.n; ++i) {
    const int32_t rows =
        rows_and_gradients(s, (s.x1[i] - z.xo) * z.scale, (s.y1[i] - z.yo) * z.scale, a.data(), gxi.data(), geta.data());
    // sum over the point's rows of f grad f.
    long double sx = 0, sy = 0;
    for (int32_t rho = 0; rho < rows; ++rho) {
      const long double* ar = a.data() + rho * c;
      const long double* gx = gxi.data() + rho * c;
      const long double* gy = geta.data() + rho * c;
      long double f = ar[j], fx = gx[j], fy = gy[j];
      for (int32_t k = 0; k < j; ++k) f -= coef[k] * ar[k], fx -= coef[k] * gx[k], fy -= coef[k] * gy[k];
      norm2 += f * f;
      sx += f * fx;
      sy += f * fy;
    }
    total += std::hypot(sx, sy);
  }
  if (!(norm2 > 0)) return INFINITY;
  return std::sqrt(2.0L) * delta * z.scale * total / std::sqrt(norm2);
}

FitOutcome check_rank(const StreamingQR& qr, const std::vector<long double>& perturbation, const FitState* s,
                      long double delta) {
  if (!qr.finite()) return FitOutcome::failure(VEXFIT_E_NOT_FINITE);
  std::vector<long double> r;  // the factor, taken when a column needs it
  for (int j = 0; j < qr.columns(); ++j) {
    const long double floor = relative_floor * qr.column_norm(j);
    long double bound = floor;
    if (j < static_cast<int>(perturbation.size())) bound = std::fmax(bound, perturbation[j]);
    const long double pivot = qr.pivot(j);
    if (pivot > bound) continue;
    if (s != nullptr && delta > 0 && pivot > floor) {
      if (r.empty()) r = qr.r_factor();
      bound = std::fmax(floor, std::fmin(bound, perturbation_margin * pivot_change(*s, r, qr.columns(), j, delta)));
      if (pivot > bound) continue;
    }
    return FitOutcome::defect(j + 1, pivot, bound);
  }
  return {};
}

}  // namespace vexfit
