// Cofactors against (A^T A)^-1 formed and inverted independently, and the
// isometric model's closed form.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "fit_tables.h"

namespace vexfit_test {
namespace {

// Gauss-Jordan inverse with partial pivoting (u x u, row-major).
std::vector<long double> inverse(std::vector<long double> a, int u) {
  std::vector<long double> inv(u * u, 0);
  for (int i = 0; i < u; ++i) inv[i * u + i] = 1;
  for (int c = 0; c < u; ++c) {
    int p = c;
    for (int r = c + 1; r < u; ++r)
      if (std::fabs(a[r * u + c]) > std::fabs(a[p * u + c])) p = r;
    for (int k = 0; k < u; ++k) {
      std::swap(a[c * u + k], a[p * u + k]);
      std::swap(inv[c * u + k], inv[p * u + k]);
    }
    const long double f = a[c * u + c];
    for (int k = 0; k < u; ++k) {
      a[c * u + k] /= f;
      inv[c * u + k] /= f;
    }
    for (int r = 0; r < u; ++r) {
      if (r == c) continue;
      const long double g = a[r * u + c];
      for (int k = 0; k < u; ++k) {
        a[r * u + k] -= g * a[c * u + k];
        inv[r * u + k] -= g * inv[c * u + k];
      }
    }
  }
  return inv;
}

void small_noisy_case(Tables& t, int n) {
  const long double pts[][2] = {{0, 0}, {310, 40}, {55, 420}, {390, 460}, {200, 210}, {120, 330}, {260, 90}, {20, 180}};
  const long double noise[] = {0.01L, -0.02L, 0.015L, 0.0L, -0.01L, 0.02L, -0.005L, 0.012L};
  for (int i = 0; i < n; ++i) {
    const long double x = kX0 + pts[i][0], y = kY0 + pts[i][1];
    t.add(x, y, 6500000 + 0.9997L * pts[i][0] - 0.03L * pts[i][1] + noise[i],
          5600000 + 0.03L * pts[i][0] + 0.9997L * pts[i][1] - noise[7 - i]);
  }
}

struct CofactorCase {
  const char* name;
  Model model;
  int degree;
  int n;
};

class Cofactors : public testing::TestWithParam<CofactorCase> {};

TEST_P(Cofactors, DiagonalOfInverseNormalMatrix) {
  const CofactorCase c = GetParam();
  Tables t;
  small_noisy_case(t, c.n);
  ASSERT_EQ(t.run(c.model, c.degree), 0);
  const int u = unknowns(c.model, c.degree);
  // The real design matrix in report order, from the library's normalisation.
  std::vector<std::vector<long double>> rows;
  for (int i = 1; i <= t.n; ++i) {
    const long double xi = (t.x1[i] - t.xo) * t.scale, eta = (t.y1[i] - t.yo) * t.scale;
    if (c.model == Model::conformal) {
      std::vector<long double> rx(u), ry(u);
      for (int m = 0; m <= c.degree; ++m) {
        const std::complex<long double> p = std::pow(std::complex<long double>(xi, eta), m);
        rx[2 * m] = p.real();
        rx[2 * m + 1] = -p.imag();
        ry[2 * m] = p.imag();
        ry[2 * m + 1] = p.real();
      }
      rows.push_back(rx);
      rows.push_back(ry);
    } else {
      // Block diagonal: X rows use the first h columns, Y rows the last h.
      const int h = u / 2;
      std::vector<long double> rx(u, 0), ry(u, 0);
      int k = 0;
      for (int a = 0; a <= c.degree; ++a)
        for (int b = 0; a + b <= c.degree; ++b, ++k) {
          rx[k] = std::pow(xi, a) * std::pow(eta, b);
          ry[h + k] = rx[k];
        }
      rows.push_back(rx);
      rows.push_back(ry);
    }
  }
  std::vector<long double> N(u * u, 0);
  for (const auto& r : rows)
    for (int a = 0; a < u; ++a)
      for (int b = 0; b < u; ++b) N[a * u + b] += r[a] * r[b];
  const std::vector<long double> Q = inverse(N, u);
  for (int k = 1; k <= u; ++k)
    EXPECT_NEAR(static_cast<double>(t.cofactor(k) / Q[(k - 1) * u + (k - 1)]), 1.0, 1e-10) << "k = " << k;
}

INSTANTIATE_TEST_SUITE_P(Cases, Cofactors,
                         testing::Values(CofactorCase{"Helmert", Model::conformal, 1, 5},
                                         CofactorCase{"Conformal2", Model::conformal, 2, 8},
                                         CofactorCase{"Affine", Model::polynomial, 1, 5},
                                         CofactorCase{"Quadratic", Model::polynomial, 2, 8}),
                         [](const auto& i) { return std::string(i.param.name); });

// Isometric: the rotation minimises the sum of squares over the rotations
// about the centroids, the image scale is 1, and the cofactors follow the
// linearised model in (tx, ty, alpha).
TEST(Cofactors, Isometric) {
  Tables t;
  small_noisy_case(t, 8);
  ASSERT_EQ(t.run(Model::isometric, 1), 0);
  EXPECT_EQ(t.coefficient(1), 0);
  EXPECT_EQ(t.coefficient(2), 0);
  const long double a1 = t.coefficient(3), b1 = t.coefficient(4);
  EXPECT_NEAR(static_cast<double>(std::hypot(a1, b1) * t.scale), 1.0, 1e-15);
  const long double alpha = std::atan2(b1, a1);
  auto ss = [&](long double a) {
    long double s = 0, p2 = 0;
    for (int i = 1; i <= t.n; ++i) {
      const long double px = t.x1[i] - t.xo, py = t.y1[i] - t.yo;
      const long double ex = t.x2[i] - (t.Xo + std::cos(a) * px - std::sin(a) * py);
      const long double ey = t.y2[i] - (t.Yo + std::sin(a) * px + std::cos(a) * py);
      s += ex * ex + ey * ey;
      p2 += px * px + py * py;
    }
    return std::pair{s, p2};
  };
  const auto [s0, p2] = ss(alpha);
  EXPECT_NEAR(static_cast<double>(t.sum_of_squares()), static_cast<double>(s0), 1e-12);
  EXPECT_LT(s0, ss(alpha + 1e-6L).first);
  EXPECT_LT(s0, ss(alpha - 1e-6L).first);
  EXPECT_NEAR(static_cast<double>(t.cofactor(1)), 1.0 / 8, 1e-18);
  EXPECT_NEAR(static_cast<double>(t.cofactor(2)), 1.0 / 8, 1e-18);
  const long double s = std::sin(alpha) / t.scale, c = std::cos(alpha) / t.scale;
  EXPECT_NEAR(static_cast<double>(t.cofactor(3) / (s * s / p2)), 1.0, 1e-12);
  EXPECT_NEAR(static_cast<double>(t.cofactor(4) / (c * c / p2)), 1.0, 1e-12);
}

}  // namespace
}  // namespace vexfit_test
