// Rank defects up to the precision of the coordinates: a ring of control
// points written in whole millimetres (or micrometres) does not determine
// the quadratic polynomial, nor do points that are collinear up to the
// last decimal determine the affine model; both through the table entries
// (status 1) and the handle (the column of the defect); and the stated
// precision decides.
#include <gtest/gtest.h>

#include <cmath>

#include "fit_tables.h"
#include "vexfit2.h"

namespace vexfit_test {
namespace {

// Twelve points on a circle of radius R metres about grid coordinates,
// written in `unit` (0.001 for millimetres) and rounded to whole units;
// the secondary points a slightly rotated copy, in metres with 3 decimals.
void ring(Tables& t, long double R, long double unit) {
  for (int k = 0; k < 12; ++k) {
    const long double a = k * 3.14159265358979323846L / 6 + 0.1L, c = std::cos(a), s = std::sin(a);
    t.add(std::nearbyint((kX0 + R * c) / unit), std::nearbyint((kY0 + R * s) / unit),
          std::nearbyint((6500000 + 0.9998L * R * c - 0.02L * R * s) * 1000) / 1000,
          std::nearbyint((5600000 + 0.02L * R * c + 0.9998L * R * s) * 1000) / 1000);
  }
}

vexfit_status fit(const Tables& t, int model, int degree, long double precision, vexfit_defect& defect) {
  vexfit_fit* f = nullptr;
  const vexfit_status st = vexfit_fit_create(model, degree, t.n, &t.x1[1], 16, &t.y1[1], 16, &t.x2[1], 16,
                                             &t.y2[1], 16, precision, &f, &defect, nullptr);
  vexfit_fit_destroy(f);
  return st;
}

TEST(RankPrecision, RingInMillimetresAndMicrometresIsADefect) {
  struct Case {
    const char* name;
    long double radius, unit;
  } cases[] = {{"500 m in mm", 500, 0.001L}, {"1000 m in um", 1000, 1e-6L}, {"800 m in mm", 800, 0.001L}};
  for (const Case& c : cases) {
    Tables t(32);
    ring(t, c.radius, c.unit);
    EXPECT_EQ(t.run(Model::polynomial, 2), 1) << c.name;
    vexfit_defect defect;
    EXPECT_EQ(fit(t, VEXFIT_POLYNOMIAL, 2, 0, defect), VEXFIT_E_RANK_DEFECT) << c.name;
    EXPECT_EQ(defect.column, 6) << c.name;  // xi^2: 1, xi^2, eta^2 dependent
    EXPECT_GT(defect.pivot, 1e-13L * 2) << c.name << ": beyond rounding alone";
    // Stated to be exact to a nanometre-scale fraction, the same points
    // determine the model.
    EXPECT_EQ(fit(t, VEXFIT_POLYNOMIAL, 2, 1e-9L, defect), VEXFIT_OK) << c.name;
    // A ring determines the conformal and the affine model.
    EXPECT_EQ(t.run(Model::conformal, 2), 0) << c.name;
    EXPECT_EQ(t.run(Model::polynomial, 1), 0) << c.name;
  }
}

// Eight points along a line at 37 degrees over 1.4 km, written with 3
// decimals: the affine model is undetermined across the line (xi column,
// the third); the Helmert transformation is determined.
TEST(RankPrecision, CollinearUpToTheLastDecimal) {
  Tables t(32);
  const long double c = std::cos(0.6457718232379019L), s = std::sin(0.6457718232379019L);
  for (int i = 0; i < 8; ++i)
    t.add(std::nearbyint((kX0 + 200 * i * c) * 1000) / 1000, std::nearbyint((kY0 + 200 * i * s) * 1000) / 1000,
          1000 + 200.01L * i, 2000 + 0.37L * i * i);
  EXPECT_EQ(t.run(Model::polynomial, 1), 1);
  vexfit_defect defect;
  EXPECT_EQ(fit(t, VEXFIT_POLYNOMIAL, 1, 0, defect), VEXFIT_E_RANK_DEFECT);
  EXPECT_EQ(defect.column, 3);
  EXPECT_LE(defect.pivot, defect.bound);
  EXPECT_EQ(t.run(Model::conformal, 1), 0);
  EXPECT_EQ(t.run(Model::isometric, 1), 0);
}

// Degree 9 of the general polynomial on 100 points of a 300 m block:
// determined with coordinates to the millimetre, not with coordinates good
// to half a metre (stated), which cannot carry ninth powers.
TEST(RankPrecision, StatedPrecisionDecidesAHighDegree) {
  Tables t;
  std::mt19937_64 rng(9);
  std::uniform_real_distribution<double> u(0, 300);
  for (int i = 0; i < 100; ++i) {
    const long double a = std::nearbyint(u(rng) * 1000) / 1000, b = std::nearbyint(u(rng) * 1000) / 1000;
    t.add(kX0 + a, kY0 + b, 6500000 + a + 1e-5L * a * b, 5600000 + b);
  }
  vexfit_defect defect;
  EXPECT_EQ(fit(t, VEXFIT_POLYNOMIAL, 9, 0, defect), VEXFIT_OK);
  EXPECT_EQ(fit(t, VEXFIT_POLYNOMIAL, 9, 0.0005L, defect), VEXFIT_OK);
  EXPECT_EQ(fit(t, VEXFIT_POLYNOMIAL, 9, 0.5L, defect), VEXFIT_E_RANK_DEFECT);
  EXPECT_GT(defect.column, 1);
  EXPECT_EQ(fit(t, VEXFIT_POLYNOMIAL, 1, 0.5L, defect), VEXFIT_OK);
}

}  // namespace
}  // namespace vexfit_test
