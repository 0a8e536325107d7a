// Status 1 for a system the chosen model cannot determine, for arguments
// out of range and for values that are not finite; exactly determined
// systems (redundancy 0); inputs left unchanged.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "fit_tables.h"

namespace vexfit_test {
namespace {

struct DefectCase {
  const char* name;
  Model model;
  int32_t degree;
  std::function<void(Tables&)> fill;
};

void four_good_points(Tables& t) {
  t.add(kX0, kY0, 100, 200);
  t.add(kX0 + 500, kY0 + 20, 600, 230);
  t.add(kX0 + 30, kY0 + 700, 120, 890);
  t.add(kX0 + 480, kY0 + 650, 590, 850);
}

const long double inf = std::numeric_limits<long double>::infinity();
const long double nan = std::numeric_limits<long double>::quiet_NaN();

std::vector<DefectCase> defect_cases() {
  return {
      {"AllCoincidentConformal", Model::conformal, 1,
       [](Tables& t) { for (int i = 0; i < 5; ++i) t.add(kX0, kY0, 1 + i, 2); }},
      {"AllCoincidentIsometric", Model::isometric, 1,
       [](Tables& t) { for (int i = 0; i < 5; ++i) t.add(kX0, kY0, 1 + i, 2); }},
      {"AllCoincidentPolynomial", Model::polynomial, 1,
       [](Tables& t) { for (int i = 0; i < 5; ++i) t.add(kX0, kY0, 1 + i, 2); }},
      {"SinglePoint", Model::conformal, 1, [](Tables& t) { t.add(kX0, kY0, 1, 2); }},
      // Degree 3 needs 4 distinct places; 3 places, each three times.
      {"ThreePlacesForConformal3", Model::conformal, 3,
       [](Tables& t) {
         for (int r = 0; r < 3; ++r) {
           t.add(kX0, kY0, 10 + r, 20);
           t.add(kX0 + 900, kY0 + 10, 910, 30 + r);
           t.add(kX0 + 400, kY0 + 800, 410 + r, 820);
         }
       }},
      // Collinear at grid magnitudes: y = y0 + 2 (x - x0) exactly.
      {"CollinearAffine", Model::polynomial, 1,
       [](Tables& t) {
         for (int i = 0; i < 8; ++i)
           t.add(kX0 + 125 * i, kY0 + 250 * i, 1000 + 125.01L * i, 2000 + 249.98L * i + (i % 2) * 0.01L);
       }},
      {"CollinearAffineManyPoints", Model::polynomial, 1,
       [](Tables& t) {
         for (int i = 0; i < 60000; ++i)
           t.add(kX0 + 0.125L * i, kY0 + 0.375L * i, 1000 + 0.125L * i, 2000 + 0.25L * i + (i % 3) * 0.01L);
       }},
      // Points on a circle: x^2 + y^2 is constant, so the quadratic
      // monomials are dependent.
      {"CircleQuadratic", Model::polynomial, 2,
       [](Tables& t) {
         for (int i = 0; i < 12; ++i) {
           const long double a = 0.5L * i;
           t.add(kX0 + 800 * std::cos(a), kY0 + 800 * std::sin(a), 10 * std::cos(a) + i * 0.01L, 10 * std::sin(a));
         }
       }},
      {"NaNPrimary", Model::conformal, 1, [](Tables& t) { four_good_points(t); t.x1[2] = nan; }},
      {"InfiniteSecondary", Model::polynomial, 1, [](Tables& t) { four_good_points(t); t.y2[3] = inf; }},
      {"NaNSecondaryIsometric", Model::isometric, 1, [](Tables& t) { four_good_points(t); t.x2[1] = nan; }},
      // Near the top of the 80-bit range the centroid sums overflow.
      {"HugeCoordinates", Model::conformal, 2,
       [](Tables& t) {
         const long double big = std::numeric_limits<long double>::max() / 2;
         t.add(big, big, 1, 2);
         t.add(0.9L * big, big, 3, 4);
         t.add(big, 0.8L * big, 5, 7);
         t.add(0.7L * big, 0.95L * big, 8, 9);
       }},
      {"HugeSecondary", Model::polynomial, 1,
       [](Tables& t) {
         four_good_points(t);
         t.x2[2] = std::numeric_limits<long double>::max();
         t.x2[3] = std::numeric_limits<long double>::max();
       }},
      {"DegreeZero", Model::conformal, 0, four_good_points},
      {"DegreeTen", Model::polynomial, 10, four_good_points},
      {"NoPoints", Model::conformal, 1, [](Tables&) {}},
      {"NegativeCount", Model::polynomial, 1, [](Tables& t) { four_good_points(t); t.n = -3; }},
      {"CountAboveHighestIndex", Model::conformal, 1,
       [](Tables& t) { four_good_points(t); t.n = kHigh + 1; }},
  };
}

class Defect : public testing::TestWithParam<DefectCase> {};

TEST_P(Defect, StatusOneAndInputsUnchanged) {
  Tables t;
  GetParam().fill(t);
  const Tables before = t;
  EXPECT_EQ(t.run(GetParam().model, GetParam().degree), 1);
  for (int i = 0; i <= kHigh; ++i) {
    // Bitwise comparison (NaN included).
    ASSERT_EQ(std::memcmp(&t.x1[i], &before.x1[i], 10), 0) << i;
    ASSERT_EQ(std::memcmp(&t.y1[i], &before.y1[i], 10), 0) << i;
    ASSERT_EQ(std::memcmp(&t.x2[i], &before.x2[i], 10), 0) << i;
    ASSERT_EQ(std::memcmp(&t.y2[i], &before.y2[i], 10), 0) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Defect, testing::ValuesIn(defect_cases()),
                         [](const auto& i) { return std::string(i.param.name); });

// Degree -1 selects the isometric model only in vexconf.
TEST(Defect, IsometricDegreeOnlyInConformalEntry) {
  Tables t;
  four_good_points(t);
  const int32_t d = -1;
  t.status = 0;
  vexpoly(&d, &t.n, t.x1.data(), &t.x1h, t.y1.data(), &t.y1h, t.x2.data(), &t.x2h,
          t.y2.data(), &t.y2h, t.vx.data(), &t.vxh, t.vy.data(), &t.vyh, t.fit.data(),
          &t.fith, &t.scale, &t.xo, &t.yo, &t.Xo, &t.Yo, &t.status);
  EXPECT_EQ(t.status, 1);
  const int32_t d2 = -2;
  t.status = 0;
  vexconf(&d2, &t.n, t.x1.data(), &t.x1h, t.y1.data(), &t.y1h, t.x2.data(), &t.x2h,
          t.y2.data(), &t.y2h, t.vx.data(), &t.vxh, t.vy.data(), &t.vyh, t.fit.data(),
          &t.fith, &t.scale, &t.xo, &t.yo, &t.Xo, &t.Yo, &t.status);
  EXPECT_EQ(t.status, 1);
}

// Each table is checked against its own highest index; with tables that
// end exactly there, reading past would be caught by AddressSanitizer.
TEST(Defect, CountAboveAnyOneTablesHighestIndex) {
  for (int which = 0; which < 7; ++which) {
    Tables t(16);
    four_good_points(t);
    for (int i = 0; i < 6; ++i) t.add(kX0 + 7 * i, kY0 + 11 * i * i, 3 * i, 5 + i);
    int32_t* highs[] = {&t.x1h, &t.y1h, &t.x2h, &t.y2h, &t.vxh, &t.vyh, &t.fith};
    *highs[which] = which == 6 ? 15 : 9;  // n = 10; Helmert writes fit elements up to 16
    EXPECT_EQ(t.run(Model::conformal, 1), 1) << which;
  }
  Tables ok(16);
  four_good_points(ok);
  EXPECT_EQ(ok.run(Model::conformal, 1), 0);  // 16 = last cofactor of Helmert
}

// The per-point entries refuse the same way: all outputs zero.
TEST(Defect, PointEntriesRefuseWithZeros) {
  Tables t;
  four_good_points(t);
  ASSERT_EQ(t.run(Model::conformal, 1), 0);
  const PointResult good = t.point(kX0 + 10, kY0 + 10);
  EXPECT_NE(good.X, 0);
  auto expect_zero = [](const PointResult& r, const char* what) {
    EXPECT_EQ(r.X, 0) << what;
    EXPECT_EQ(r.Y, 0) << what;
    EXPECT_EQ(r.Xk, 0) << what;
    EXPECT_EQ(r.Yk, 0) << what;
    EXPECT_EQ(r.dx, 0) << what;
    EXPECT_EQ(r.dy, 0) << what;
  };
  Tables bad = t;
  bad.n = kHigh + 1;
  expect_zero(bad.point(kX0 + 10, kY0 + 10), "n above highest index");
  bad = t;
  bad.vyh = 3;
  expect_zero(bad.point(kX0 + 10, kY0 + 10), "n above vy's highest index");
  bad = t;
  bad.n = 0;
  expect_zero(bad.point(kX0 + 10, kY0 + 10), "n = 0");
  bad = t;
  bad.degree = 10;
  expect_zero(bad.point(kX0 + 10, kY0 + 10), "degree 10");
  bad = t;
  bad.degree = 0;
  expect_zero(bad.point(kX0 + 10, kY0 + 10), "degree 0");
  bad = t;
  bad.fith = 4;  // Helmert coefficients end at element 5
  expect_zero(bad.point(kX0 + 10, kY0 + 10), "short fit vector");
}

// Exactly determined systems: residuals vanish and the model passes
// through every control point.
struct ExactCase {
  const char* name;
  Model model;
  int32_t degree;
  int n;
};

class Redundancy0 : public testing::TestWithParam<ExactCase> {};

TEST_P(Redundancy0, ResidualsVanish) {
  const ExactCase c = GetParam();
  ASSERT_EQ(2 * c.n, unknowns(c.model, c.degree));
  Tables t;
  std::mt19937_64 rng(c.n * 7 + c.degree);
  std::uniform_real_distribution<double> u(-1, 1);
  for (auto [x, y] : spread_points(c.n, 31 + c.n))
    t.add(x, y, 6500000 + 0.98L * (x - kX0) + 3 * u(rng), 5600000 + 1.01L * (y - kY0) + 3 * u(rng));
  ASSERT_EQ(t.run(c.model, c.degree), 0);
  EXPECT_LT(t.sum_of_squares(), 1e-18L);
  for (int i = 1; i <= t.n; ++i) {
    EXPECT_LT(std::fabs(t.vx[i]), 1e-8L);
    EXPECT_LT(std::fabs(t.vy[i]), 1e-8L);
    const PointResult p = t.point(t.x1[i], t.y1[i]);
    EXPECT_LT(std::fabs(p.X - t.x2[i]), 1e-8L);
    EXPECT_LT(std::fabs(p.Y - t.y2[i]), 1e-8L);
  }
  for (int k = 1; k <= coefficients(c.model, c.degree); ++k)
    EXPECT_TRUE(std::isfinite(t.cofactor(k)) && t.cofactor(k) > 0) << k;
}

INSTANTIATE_TEST_SUITE_P(Cases, Redundancy0,
                         testing::Values(ExactCase{"Helmert2", Model::conformal, 1, 2},
                                         ExactCase{"Conformal2With3", Model::conformal, 2, 3},
                                         ExactCase{"Conformal5With6", Model::conformal, 5, 6},
                                         ExactCase{"Affine3", Model::polynomial, 1, 3},
                                         ExactCase{"Quadratic6", Model::polynomial, 2, 6}),
                         [](const auto& i) { return std::string(i.param.name); });

// A well-posed fit leaves the caller's status alone and writes centroids.
TEST(Defect, WellPosedLeavesStatusZero) {
  Tables t;
  four_good_points(t);
  const Tables before = t;
  for (Model m : {Model::conformal, Model::isometric, Model::polynomial}) {
    EXPECT_EQ(t.run(m, 1), 0);
    EXPECT_EQ(t.xo, kX0 + 252.5L);
    EXPECT_TRUE(t.x1 == before.x1 && t.y1 == before.y1 && t.x2 == before.x2 && t.y2 == before.y2);
  }
  // A point with a NaN coordinate gets NaN, not a made-up correction.
  const PointResult p = t.point(nan, kY0);
  EXPECT_TRUE(std::isnan(p.dx) && std::isnan(p.dy) && std::isnan(p.Xk));
}

}  // namespace
}  // namespace vexfit_test
