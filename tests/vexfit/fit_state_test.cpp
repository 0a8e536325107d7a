// The internal interface for analyses of the control points: design rows
// and R of the QR agree with an independent computation of the normal
// matrix N = sum a a^T (leverage a^T N^-1 a, cofactors diag N^-1), the rows
// reproduce the model, and the leverages of all observations sum to the
// number of columns.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "fit_create.h"
#include "fit_state.h"

namespace {

using vexfit::Model;

std::shared_ptr<vexfit::FitState> make_fit(Model m, int d, int n, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(0, 1);
  std::normal_distribution<double> noise(0, 0.05);
  std::vector<long double> x1(n), y1(n), x2(n), y2(n);
  for (int i = 0; i < n; ++i) {
    const long double a = 3000 * u(rng), b = 2000 * u(rng);
    x1[i] = 5750000 + a;
    y1[i] = 7450000 + b;
    x2[i] = 6500000 + 0.9997L * a - 0.021L * b + 2e-9L * a * a + noise(rng);
    y2[i] = 5600000 + 0.021L * a + 0.9997L * b + noise(rng);
  }
  std::shared_ptr<vexfit::FitState> s;
  const auto r = vexfit::create_fit<long double>(m, d, n, {x1.data()}, {y1.data()}, {x2.data()},
                                                 {y2.data()}, 0, s);
  EXPECT_TRUE(r.ok());
  return s;
}

// Inverse of the symmetric positive definite c x c matrix by Gauss-Jordan.
std::vector<long double> inverse(std::vector<long double> a, int c) {
  std::vector<long double> inv(c * c, 0.0L);
  for (int i = 0; i < c; ++i) inv[i * c + i] = 1;
  for (int k = 0; k < c; ++k) {
    const long double p = a[k * c + k];
    for (int j = 0; j < c; ++j) {
      a[k * c + j] /= p;
      inv[k * c + j] /= p;
    }
    for (int i = 0; i < c; ++i) {
      if (i == k) continue;
      const long double f = a[i * c + k];
      for (int j = 0; j < c; ++j) {
        a[i * c + j] -= f * a[k * c + j];
        inv[i * c + j] -= f * inv[k * c + j];
      }
    }
  }
  return inv;
}

struct Case {
  Model model;
  int degree;
};

class FitStateRows : public testing::TestWithParam<Case> {};

TEST_P(FitStateRows, LeverageAndCofactorsFromR) {
  const auto [m, d] = GetParam();
  const auto s = make_fit(m, d, 80, 3 + d);
  ASSERT_TRUE(s);
  const int c = s->columns;
  std::vector<long double> rows(2 * c), w(c), N(c * c, 0.0L);
  std::vector<std::vector<long double>> all;
  for (int i = 1; i <= s->n; ++i) {
    const int k = vexfit::design_rows(*s, s->x1[i], s->y1[i], rows.data());
    ASSERT_EQ(k, m == Model::polynomial ? 1 : 2);
    for (int r = 0; r < k; ++r) {
      const long double* a = &rows[r * c];
      all.emplace_back(a, a + c);
      for (int p = 0; p < c; ++p)
        for (int q = 0; q < c; ++q) N[p * c + q] += a[p] * a[q];
    }
    // The rows reproduce the model values (not for the linearised
    // isometric rows, which are derivatives).
    if (m == Model::conformal) {
      long double X = 0, Y = 0;
      for (int p = 0; p < c; ++p) {
        X += rows[p] * s->coef[p];
        Y += rows[c + p] * s->coef[p];
      }
      EXPECT_NEAR(static_cast<double>(s->x2[i] - s->vx[i] - s->centring.Xo), static_cast<double>(X), 1e-7);
      EXPECT_NEAR(static_cast<double>(s->y2[i] - s->vy[i] - s->centring.Yo), static_cast<double>(Y), 1e-7);
    } else if (m == Model::polynomial) {
      long double X = 0, Y = 0;
      for (int p = 0; p < c; ++p) {
        X += rows[p] * s->coef[p];
        Y += rows[p] * s->coef[c + p];
      }
      EXPECT_NEAR(static_cast<double>(s->x2[i] - s->vx[i] - s->centring.Xo), static_cast<double>(X), 1e-7);
      EXPECT_NEAR(static_cast<double>(s->y2[i] - s->vy[i] - s->centring.Yo), static_cast<double>(Y), 1e-7);
    }
  }
  const std::vector<long double> Ninv = inverse(N, c);
  long double trace = 0;
  for (const auto& a : all) {
    vexfit::solve_rt(*s, a.data(), w.data());
    long double h = 0, ref = 0;
    for (int p = 0; p < c; ++p) {
      h += w[p] * w[p];
      for (int q = 0; q < c; ++q) ref += a[p] * Ninv[p * c + q] * a[q];
    }
    ASSERT_NEAR(static_cast<double>(h), static_cast<double>(ref), 1e-9 * static_cast<double>(ref));
    ASSERT_GT(h, 0);
    ASSERT_LE(h, 1 + 1e-12L);
    trace += h;
  }
  EXPECT_NEAR(static_cast<double>(trace), c, 1e-9 * c);
  if (m != Model::isometric)
    for (int p = 0; p < c; ++p)
      EXPECT_NEAR(static_cast<double>(s->cofactor[p]), static_cast<double>(Ninv[p * c + p]),
                  1e-9 * static_cast<double>(Ninv[p * c + p]))
          << p;
  else  // cofactor of a[0] is 1/n; alpha' = alpha / scale scales that of alpha
    EXPECT_NEAR(static_cast<double>(Ninv[0]), 1.0 / s->n, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Models, FitStateRows,
                         testing::Values(Case{Model::conformal, 1}, Case{Model::conformal, 5},
                                         Case{Model::polynomial, 1}, Case{Model::polynomial, 4},
                                         Case{Model::isometric, 1}));

}  // namespace
