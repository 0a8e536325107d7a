// The parameters of the Helmert and the isometric transformation as
// Analiza.tra reports them, against an independent least-squares solution
// in the uncentred unknowns (tX, tY, m cos a, m sin a), resp. (tX, tY, a),
// with the full covariance m0^2 N^-1.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "diagnosis/surveyor_parameters.h"
#include "fit/fit_report.h"
#include "null_frontend.h"

namespace tp {
namespace {

using Matrix = std::vector<long double>;

// Inverse of a small symmetric positive definite matrix by Gauss-Jordan.
Matrix inverse(Matrix a, int c) {
  Matrix inv(c * c, 0.0L);
  for (int i = 0; i < c; ++i) inv[i * c + i] = 1;
  for (int k = 0; k < c; ++k) {
    const long double p = a[k * c + k];
    for (int j = 0; j < c; ++j) a[k * c + j] /= p, inv[k * c + j] /= p;
    for (int i = 0; i < c; ++i) {
      if (i == k) continue;
      const long double f = a[i * c + k];
      for (int j = 0; j < c; ++j) a[i * c + j] -= f * a[k * c + j], inv[i * c + j] -= f * inv[k * c + j];
    }
  }
  return inv;
}

struct Data {
  std::vector<long double> x, y, X, Y;
};

Data simulate(bool rigid) {
  std::mt19937_64 rng(9);
  std::uniform_real_distribution<double> u(1000, 9000);
  std::normal_distribution<double> noise(0, 0.02);
  const long double m = rigid ? 1 : 1.0003L, a = 0.0523599L;
  Data d;
  for (int i = 0; i < 15; ++i) {
    const long double x = u(rng), y = u(rng);
    d.x.push_back(x), d.y.push_back(y);
    d.X.push_back(5747000 + m * (std::cos(a) * x - std::sin(a) * y) + noise(rng));
    d.Y.push_back(7446000 + m * (std::sin(a) * x + std::cos(a) * y) + noise(rng));
  }
  return d;
}

// The parameters through the run's fit stage and computeSurveyorParameters.
SurveyorParameters throughTheRun(const Data& d, std::int32_t model) {
  PointTables t(64);
  const int n = static_cast<int>(d.x.size());
  for (int i = 1; i <= n; ++i) {
    t.transform.x[i] = d.x[i - 1], t.transform.y[i] = d.y[i - 1];
    t.secondary.x[i] = d.X[i - 1], t.secondary.y[i] = d.Y[i - 1];
    t.transform.name[i] = t.secondary.name[i] = PointName::fromToken(std::to_string(i));
  }
  t.controlCount = t.secondaryCount = t.transformCount = t.primaryCount = n;
  SettledSettings s;
  s.model = model;
  Unknowns u{unknownsFor(model, 1), 2 * n - unknownsFor(model, 1)};
  testsupport::NullReport report;
  FitResult fit;
  EXPECT_TRUE(FitAndReport(t, s, u, report, fit));
  return computeSurveyorParameters(fit, s, u.r);
}

TEST(SurveyorParameters, HelmertAgainstUncentredLeastSquares) {
  const Data d = simulate(false);
  const int n = static_cast<int>(d.x.size());
  Matrix N(16, 0.0L);
  long double b[4] = {0, 0, 0, 0};
  for (int i = 0; i < n; ++i) {
    const long double rows[2][4] = {{1, 0, d.x[i], -d.y[i]}, {0, 1, d.y[i], d.x[i]}};
    const long double obs[2] = {d.X[i], d.Y[i]};
    for (int k = 0; k < 2; ++k)
      for (int a = 0; a < 4; ++a) {
        b[a] += rows[k][a] * obs[k];
        for (int c = 0; c < 4; ++c) N[a * 4 + c] += rows[k][a] * rows[k][c];
      }
  }
  const Matrix Q = inverse(N, 4);
  long double p[4] = {0, 0, 0, 0};
  for (int a = 0; a < 4; ++a)
    for (int c = 0; c < 4; ++c) p[a] += Q[a * 4 + c] * b[c];
  long double ss = 0;
  for (int i = 0; i < n; ++i) {
    ss += std::pow(d.X[i] - (p[0] + p[2] * d.x[i] - p[3] * d.y[i]), 2);
    ss += std::pow(d.Y[i] - (p[1] + p[3] * d.x[i] + p[2] * d.y[i]), 2);
  }
  const long double m0 = std::sqrt(ss / (2 * n - 4)), m = std::hypot(p[2], p[3]);
  const long double toGrad = 200 / std::numbers::pi_v<long double>;

  const SurveyorParameters s = throughTheRun(d, kConformal);
  ASSERT_TRUE(s.available);
  ASSERT_TRUE(s.hasScale);
  EXPECT_NEAR(s.tX, p[0], 1e-6L);
  EXPECT_NEAR(s.tY, p[1], 1e-6L);
  EXPECT_NEAR(s.mtX, m0 * std::sqrt(Q[0]), 1e-6L * s.mtX);
  EXPECT_NEAR(s.mtY, m0 * std::sqrt(Q[5]), 1e-6L * s.mtY);
  EXPECT_NEAR(s.scale, m, 1e-12L);
  EXPECT_NEAR(s.mScale, m0 * std::sqrt(Q[10]), 1e-6L * s.mScale);
  EXPECT_NEAR(s.ppm, (m - 1) * 1e6L, 1e-6L);
  EXPECT_NEAR(s.rotationGrad, std::atan2(p[3], p[2]) * toGrad, 1e-10L);
  EXPECT_NEAR(s.mRotationGrad, m0 * std::sqrt(Q[10]) / m * toGrad, 1e-6L * s.mRotationGrad);
  EXPECT_NEAR(s.rotationDeg, s.rotationGrad * 0.9L, 1e-12L);
}

TEST(SurveyorParameters, IsometricAgainstLinearisedLeastSquares) {
  const Data d = simulate(true);
  const int n = static_cast<int>(d.x.size());
  // Gauss-Newton in (tX, tY, a) from a = 0.
  long double p[3] = {5747000, 7446000, 0};
  Matrix Q;
  long double ss = 0;
  for (int it = 0; it < 20; ++it) {
    Matrix N(9, 0.0L);
    long double b[3] = {0, 0, 0};
    ss = 0;
    const long double c = std::cos(p[2]), s = std::sin(p[2]);
    for (int i = 0; i < n; ++i) {
      const long double rows[2][3] = {{1, 0, -(s * d.x[i] + c * d.y[i])}, {0, 1, c * d.x[i] - s * d.y[i]}};
      const long double v[2] = {d.X[i] - (p[0] + c * d.x[i] - s * d.y[i]), d.Y[i] - (p[1] + s * d.x[i] + c * d.y[i])};
      for (int k = 0; k < 2; ++k) {
        ss += v[k] * v[k];
        for (int a = 0; a < 3; ++a) {
          b[a] += rows[k][a] * v[k];
          for (int e = 0; e < 3; ++e) N[a * 3 + e] += rows[k][a] * rows[k][e];
        }
      }
    }
    Q = inverse(N, 3);
    for (int a = 0; a < 3; ++a)
      for (int e = 0; e < 3; ++e) p[a] += Q[a * 3 + e] * b[e];
  }
  const long double m0 = std::sqrt(ss / (2 * n - 3));
  const long double toGrad = 200 / std::numbers::pi_v<long double>;

  const SurveyorParameters s = throughTheRun(d, kIsometric);
  ASSERT_TRUE(s.available);
  EXPECT_FALSE(s.hasScale);
  EXPECT_NEAR(s.tX, p[0], 1e-6L);
  EXPECT_NEAR(s.tY, p[1], 1e-6L);
  EXPECT_NEAR(s.rotationGrad, p[2] * toGrad, 1e-10L);
  EXPECT_NEAR(s.mtX, m0 * std::sqrt(Q[0]), 1e-6L * s.mtX);
  EXPECT_NEAR(s.mtY, m0 * std::sqrt(Q[4]), 1e-6L * s.mtY);
  EXPECT_NEAR(s.mRotationGrad, m0 * std::sqrt(Q[8]) * toGrad, 1e-6L * s.mRotationGrad);
}

TEST(SurveyorParameters, OnlyForHelmertAndIsometric) {
  const Data d = simulate(false);
  EXPECT_FALSE(throughTheRun(d, kGeneralPolynomial).available);
}

}  // namespace
}  // namespace tp
