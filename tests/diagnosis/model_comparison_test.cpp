// The comparison of the models: on data made by each model (with 1 cm
// noise) the recommendation is that model, as a surveyor would choose it;
// the leave-one-out RMS is the one of fits without each point; models the
// points cannot determine or test are said so.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <random>

#include "diagnosis/model_comparison.h"
#include "fit/fit_report.h"

namespace tp {
namespace {

using Map = std::function<void(double x, double y, double& X, double& Y)>;

ControlPointSet pointsOf(int n, unsigned seed, const Map& map, double noise = 0.01) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(0, 5000);
  std::normal_distribution<double> e(0, noise);
  std::vector<ControlCandidate> c;
  for (int i = 1; i <= n; ++i) {
    const double x = u(rng), y = u(rng);
    double X = 0, Y = 0;
    map(x, y, X, Y);
    // Written to the millimetre, as lists are.
    auto mm = [](double v) { return std::round(v * 1000) / 1000; };
    c.push_back({PointName::fromToken("P" + std::to_string(i)), mm(x), mm(y), mm(X + e(rng)), mm(Y + e(rng))});
  }
  return ControlPointSet::of(c);
}

// A similarity of the given scale and rotation about (2500, 2500), moved
// to a grid position.
void similarity(double x, double y, double scale, double degrees, double& X, double& Y) {
  const double a = degrees * M_PI / 180, c = scale * std::cos(a), s = scale * std::sin(a);
  X = 5750000 + c * (x - 2500) - s * (y - 2500);
  Y = 7450000 + s * (x - 2500) + c * (y - 2500);
}

TEST(ModelComparison, RecommendsTheModelTheDataWereMadeBy) {
  struct Case {
    const char* what;
    Map map;
    std::int32_t model, degree;
  } cases[] = {
      {"shift and rotation", [](double x, double y, double& X, double& Y) { similarity(x, y, 1.0, 3.2, X, Y); },
       kIsometric, 1},
      {"Helmert, 300 ppm", [](double x, double y, double& X, double& Y) { similarity(x, y, 1.0003, 3.2, X, Y); },
       kConformal, 1},
      {"affine: scales 1.0003 and 0.9996, shear 200 ppm",
       [](double x, double y, double& X, double& Y) {
         similarity(1.0003 * x + 2e-4 * y, 0.9996 * y, 1.0, 3.2, X, Y);
       },
       kGeneralPolynomial, 1},
      {"conformal bend of 0.2 m",
       [](double x, double y, double& X, double& Y) {
         similarity(x, y, 1.0003, 3.2, X, Y);
         const std::complex<double> w((x - 2500) / 2500, (y - 2500) / 2500), d = std::complex<double>(0.1, 0.05) * w * w;
         X += d.real();
         Y += d.imag();
       },
       kConformal, 2},
      {"bend of 0.2 m in x alone",
       [](double x, double y, double& X, double& Y) {
         similarity(x, y, 1.0003, 3.2, X, Y);
         X += 0.2 * ((x - 2500) / 2500) * ((x - 2500) / 2500);
       },
       kGeneralPolynomial, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (unsigned seed : {1u, 2u, 3u}) {
      const ModelComparison mc = compareModels(pointsOf(30, seed, c.map), 0.001L);
      ASSERT_GE(mc.recommended, 0);
      const ModelCandidate& r = mc.candidates[static_cast<std::size_t>(mc.recommended)];
      EXPECT_EQ(r.model, c.model) << seed << ": " << candidateName(r);
      EXPECT_EQ(r.degree, c.degree) << seed << ": " << candidateName(r);
      EXPECT_FALSE(mc.reasons.empty());
      // Every candidate is fitted; a richer model never fits worse.
      for (const ModelTest& t : mc.tests) {
        ASSERT_TRUE(t.made);
        EXPECT_LE(mc.candidates[t.higher].sumOfSquares, mc.candidates[t.lower].sumOfSquares * (1 + 1e-12));
      }
    }
  }
}

TEST(ModelComparison, LeaveOneOutRmsIsThatOfFitsWithoutEachPoint) {
  const ControlPointSet set =
      pointsOf(12, 7, [](double x, double y, double& X, double& Y) { similarity(x, y, 1.0003, 3.2, X, Y); }, 0.02);
  const ModelComparison mc = compareModels(set, 0.001L);
  for (const ModelCandidate& c : mc.candidates) {
    if (c.model == kIsometric || (c.model == kGeneralPolynomial && c.degree == 3)) continue;  // linearised; h = 1
    SCOPED_TRACE(candidateName(c));
    ASSERT_TRUE(c.fitted);
    // Brute force: fit the other points, predict the one left out.
    long double sum = 0;
    for (std::size_t k = 0; k < set.size(); ++k) {
      std::vector<bool> off(set.size(), false);
      off[k] = true;
      const GatheredControlPoints others = set.withOff(off).gatherUsed();
      std::vector<long double> vx(set.size() + 1), vy(set.size() + 1);
      RunSettings chosen;
      chosen.model = c.model;
      chosen.degree = c.degree;
      FitResult fit;
      FitControlPoints(others.columns(), vx.data(), vy.data(), settleSettings(chosen), fit);
      ASSERT_EQ(fit.status, VEXFIT_OK);
      const ControlCandidate& p = set.candidates()[k];
      long double X = 0, Y = 0;
      ASSERT_EQ(vexfit_transform(fit.handle.get(), 1, &p.x1, 0, &p.y1, 0, &X, 0, &Y, 0, nullptr, 0, nullptr, 0,
                                 VEXFIT_NO_CORRECTION, nullptr),
                VEXFIT_OK);
      sum += (p.x2 - X) * (p.x2 - X) + (p.y2 - Y) * (p.y2 - Y);
    }
    const long double brute = std::sqrt(sum / static_cast<long double>(set.size()));
    EXPECT_EQ(c.uncheckable, 0);
    EXPECT_NEAR(static_cast<double>(c.looRms), static_cast<double>(brute), 1e-9 * static_cast<double>(brute));
  }
}

TEST(ModelComparison, ModelsThePointsCannotDetermineOrTestAreSaidSo) {
  // Five points: 10 equations; the polynomials of degree 2 and 3 need 12
  // and 20 unknowns, conformal 3 has 8 (r = 2, no F-test into poly 3).
  const ControlPointSet set =
      pointsOf(5, 3, [](double x, double y, double& X, double& Y) { similarity(x, y, 1.0003, 3.2, X, Y); });
  const ModelComparison mc = compareModels(set, 0.001L);
  for (const ModelCandidate& c : mc.candidates) {
    const bool determined = c.u <= 10;
    EXPECT_EQ(c.fitted, determined) << candidateName(c);
    if (!determined) {
      EXPECT_NE(c.failure.find("za mało punktów"), std::string::npos) << c.failure;
    }
  }
  for (const ModelTest& t : mc.tests)
    EXPECT_EQ(t.made, mc.candidates[t.higher].fitted && mc.candidates[t.higher].r > 0)
        << candidateName(mc.candidates[t.lower]) << " -> " << candidateName(mc.candidates[t.higher]);
  ASSERT_GE(mc.recommended, 0);
  EXPECT_TRUE(mc.candidates[static_cast<std::size_t>(mc.recommended)].fitted);
  const std::vector<std::string> lines = comparisonLines(mc, 4);
  bool niewyznaczalny = false, bezTestu = false;
  for (const std::string& l : lines) {
    niewyznaczalny |= l.find("niewyznaczalny: za mało punktów") != std::string::npos;
    bezTestu |= l.find("bez testu") != std::string::npos;
  }
  EXPECT_TRUE(niewyznaczalny);
  EXPECT_TRUE(bezTestu);
}

}  // namespace
}  // namespace tp
