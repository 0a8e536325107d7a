#include "rank_test.h"

#include <cfloat>
#include <cmath>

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

FitOutcome check_rank(const StreamingQR& qr, const std::vector<long double>& perturbation) {
  if (!qr.finite()) return FitOutcome::failure(VEXFIT_E_NOT_FINITE);
  for (int j = 0; j < qr.columns(); ++j) {
    long double bound = relative_floor * qr.column_norm(j);
    if (j < static_cast<int>(perturbation.size())) bound = std::fmax(bound, perturbation[j]);
    const long double pivot = qr.pivot(j);
    if (!(pivot > bound)) return FitOutcome::defect(j + 1, pivot, bound);
  }
  return {};
}

}  // namespace vexfit
