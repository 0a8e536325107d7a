// Exact recovery: secondary coordinates generated without noise from a
// transformation the model can represent are reproduced at realistic grid
// magnitudes, at the control points and between them.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>

#include "fit_tables.h"

namespace vexfit_test {
namespace {

using Cx = std::complex<long double>;

// Truth in metres, computed from the unnormalised coordinates with its own
// centre and length unit (not the library's centroids and scale).
constexpr long double kXc = 5753000.25L, kYc = 7452500.75L, kL = 3000;
constexpr long double kE0 = 6512345.678L, kN0 = 5600123.456L;

// Rotation 0.3 rad, scale 1.0004 (conformal; isometric uses scale 1) and a
// conformal distortion sum_{m=2..d} c_m ((z - zc) / L)^m of a few decimetres.
Cx conformal_truth(int d, long double scale, long double x, long double y) {
  const Cx z((x - kXc) / kL, (y - kYc) / kL);
  Cx w = Cx(kE0, kN0) + std::polar(scale * kL, 0.3L) * z;
  Cx zm = z;
  for (int m = 2; m <= d; ++m) {
    zm *= z;
    w += Cx(0.37L / m, -0.21L * (m % 3 - 1)) * zm;
  }
  return w;
}

// Affine part with scales 1.0003 / 0.9996, rotation and shear, plus
// sum_{2 <= i + j <= d} c_ij u^i v^j of up to half a metre.
std::pair<long double, long double> polynomial_truth(int d, long double x,
                                                     long double y) {
  const long double u = (x - kXc) / kL, v = (y - kYc) / kL;
  long double X = kE0 + kL * (1.0003L * std::cos(0.3L) * u - 0.9996L * std::sin(0.31L) * v);
  long double Y = kN0 + kL * (1.0003L * std::sin(0.3L) * u + 0.9996L * std::cos(0.31L) * v);
  for (int i = 0; i <= d; ++i)
    for (int j = 0; i + j <= d; ++j) {
      if (i + j < 2) continue;
      const long double t = std::pow(u, i) * std::pow(v, j);
      X += 0.5L / (1 + i + 2 * j) * t;
      Y -= 0.3L / (2 + j + i * j) * t;
    }
  return {X, Y};
}

struct Case {
  Model model;
  int32_t degree;
};

std::string name(const testing::TestParamInfo<Case>& info) {
  const char* m = info.param.model == Model::conformal ? "conformal"
                  : info.param.model == Model::polynomial ? "polynomial"
                                                          : "isometric";
  return std::string(m) + std::to_string(info.param.degree);
}

class Recovery : public testing::TestWithParam<Case> {};

TEST_P(Recovery, ReproducesEveryCoordinateTo1e8Metres) {
  const Case c = GetParam();
  auto truth = [&](long double x, long double y) -> std::pair<long double, long double> {
    if (c.model == Model::polynomial) return polynomial_truth(c.degree, x, y);
    const Cx w = conformal_truth(c.model == Model::isometric ? 1 : c.degree,
                                 c.model == Model::isometric ? 1 : 1.0004L, x, y);
    return {w.real(), w.imag()};
  };
  Tables t;
  // Degrees 2 and 5 also with more points than one chunk of the
  // factorisation (25 000).
  const int n = c.degree == 2 || c.degree == 5 ? 60000 : std::max(30, 3 * unknowns(c.model, c.degree));
  for (auto [x, y] : spread_points(n, 17 + c.degree)) {
    const auto [X, Y] = truth(x, y);
    t.add(x, y, X, Y);
  }
  ASSERT_EQ(t.run(c.model, c.degree), 0);
  EXPECT_LT(t.sum_of_squares(), 2e-16L * n);
  for (int i = 1; i <= t.n; i += t.n > 1000 ? 97 : 1) {
    EXPECT_LT(std::fabs(t.vx[i]), 1e-8L) << i;
    EXPECT_LT(std::fabs(t.vy[i]), 1e-8L) << i;
    const PointResult p = t.point(t.x1[i], t.y1[i]);
    EXPECT_LT(std::fabs(p.X - t.x2[i]), 1e-8L) << i;
    EXPECT_LT(std::fabs(p.Y - t.y2[i]), 1e-8L) << i;
  }
  // Between the control points (same block, other points).
  for (auto [x, y] : spread_points(200, 991)) {
    const auto [X, Y] = truth(x, y);
    const PointResult p = t.point(x, y);
    EXPECT_LT(std::fabs(p.X - X), 1e-8L);
    EXPECT_LT(std::fabs(p.Y - Y), 1e-8L);
    EXPECT_LT(std::fabs(p.dx), 1e-8L);
    EXPECT_LT(std::fabs(p.dy), 1e-8L);
  }
}

std::vector<Case> all_cases() {
  std::vector<Case> v;
  for (int d = 1; d <= 9; ++d) v.push_back({Model::conformal, d});
  for (int d = 1; d <= 9; ++d) v.push_back({Model::polynomial, d});
  v.push_back({Model::isometric, 1});
  return v;
}

INSTANTIATE_TEST_SUITE_P(AllModels, Recovery, testing::ValuesIn(all_cases()), name);

// The centroids are the means and the scale makes the largest centred
// coordinate 1.
TEST(Recovery, CentroidsAreMeansAndScaleNormalises) {
  Tables t;
  t.add(5750000, 7450000, 100, 200);
  t.add(5750010, 7450004, 110, 204);
  t.add(5750001, 7450020, 101, 220);
  t.add(5750005, 7450012, 105, 212);
  ASSERT_EQ(t.run(Model::conformal, 1), 0);
  EXPECT_EQ(t.xo, 5750004.0L);
  EXPECT_EQ(t.yo, 7450009.0L);
  EXPECT_EQ(t.Xo, 104.0L);
  EXPECT_EQ(t.Yo, 209.0L);
  EXPECT_EQ(t.scale, 1.0L / 11);  // |7450020 - 7450009|
}

}  // namespace
}  // namespace vexfit_test
