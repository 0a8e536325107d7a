// The run's fit of its control points through the handle API: the same
// figures as the table entries give for rows 1..n of the same tables, and
// the failures that end the run with the second defect.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "fit/fit_report.h"
#include "fit/parameter_report.h"
#include "points/point_tables.h"
#include "stage_channels.h"
#include "vexfit.h"

namespace tp {
namespace {

using stagetest::StageChannels;

bool sameBits(long double a, long double b) {
  return std::memcmp(&a, &b, 10) == 0;  // the 80 bits, not the padding
}

// n control points of a slightly non-linear map, coordinates to the
// millimetre as a list would give them, and a poison in the residual rows
// beyond n.
void controlPoints(PointTables& t, int n, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(-3000, 3000);
  for (int i = 1; i <= n; ++i) {
    const long double x = std::round((25000.0L + u(rng)) * 1000) / 1000;
    const long double y = std::round((41000.0L + u(rng)) * 1000) / 1000;
    t.transform.x[i] = x;
    t.transform.y[i] = y;
    t.secondary.x[i] = std::round((5750000.0L + 0.9993L * x - 0.031L * y + 2e-6L * x * x / 1000) * 1000) / 1000;
    t.secondary.y[i] = std::round((7450000.0L + 0.031L * x + 0.9993L * y - 3e-6L * y * y / 1000) * 1000) / 1000;
  }
  for (int i = n + 1; i <= t.capacity(); ++i) t.vx[i] = t.vy[i] = 777.0L;
  t.controlCount = n;
}

struct ModelCase {
  std::int32_t model, degree, n;
};

TEST(ControlPointFit, SameFiguresAsTheTableEntries) {
  const ModelCase cases[] = {{kConformal, 1, 7},         {kConformal, 3, 15}, {kConformal, 9, 40},
                             {kGeneralPolynomial, 1, 5}, {kGeneralPolynomial, 4, 30},
                             {kIsometric, 1, 6}};
  for (const ModelCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "model " << c.model << " degree " << c.degree);
    PointTables t(60);
    controlPoints(t, c.n, 11 + static_cast<unsigned>(c.degree));
    SettledSettings s;
    s.model = c.model;
    s.degree = c.degree;
    FitResult f;
    FitControlPoints(t, s, f);
    ASSERT_EQ(f.status, VEXFIT_OK);
    ASSERT_TRUE(f.handle);

    // The same tables through the entry of the fit vector.
    std::vector<long double> vx(61), vy(61), fv(7000);
    const std::int32_t degree = c.model == kIsometric ? -1 : c.degree, n = c.n, high = 60,
                       fvHigh = static_cast<std::int32_t>(fv.size()) - 1;
    long double scale, xo, yo, Xo, Yo;
    std::int32_t status = 0;
    (c.model == kGeneralPolynomial ? vexpoly : vexconf)(&degree, &n, t.transform.x, &high, t.transform.y, &high,
                                                         t.secondary.x, &high, t.secondary.y, &high, vx.data(),
                                                         &high, vy.data(), &high, fv.data(), &fvHigh, &scale, &xo,
                                                         &yo, &Xo, &Yo, &status);
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(sameBits(f.scale, scale) && sameBits(f.xo, xo) && sameBits(f.yo, yo) && sameBits(f.Xo, Xo) &&
                sameBits(f.Yo, Yo));
    const std::int32_t u = vexfit_unknowns(c.model, c.degree);
    EXPECT_TRUE(sameBits(f.sumOfSquares, fv[vexfit_position(VEXFIT_SUM_OF_SQUARES, u, 0)]));
    ASSERT_EQ(f.coefficients.size(), static_cast<std::size_t>(c.model == kIsometric ? 4 : u));
    ASSERT_EQ(f.cofactors.size(), f.coefficients.size());
    for (std::int32_t k = 1; k <= static_cast<std::int32_t>(f.coefficients.size()); ++k) {
      EXPECT_TRUE(sameBits(f.coefficients[k - 1], fv[vexfit_position(VEXFIT_COEFFICIENT, u, k)])) << "k " << k;
      EXPECT_TRUE(sameBits(f.cofactors[k - 1], fv[vexfit_position(VEXFIT_COFACTOR, u, k)])) << "k " << k;
    }
    // The residuals in rows 1..n of the tables, nothing written beyond.
    for (int i = 1; i <= c.n; ++i)
      ASSERT_TRUE(sameBits(t.vx[i], vx[i]) && sameBits(t.vy[i], vy[i])) << "row " << i;
    EXPECT_EQ(t.vx[c.n + 1], 777.0L);
    EXPECT_EQ(t.vy[c.n + 1], 777.0L);
    EXPECT_GT(f.sumOfSquares, 0.0L);
  }
}

// Whatever keeps the control points from determining the model ends the
// run with the second defect, as the protocol and err.tra have always had
// it, and leaves no fit behind.
TEST(ControlPointFit, UndeterminedModelGivesTheSecondDefect) {
  struct Case {
    const char* what;
    std::int32_t model, degree, n;
    void (*spoil)(PointTables&);
    vexfit_status status;
  } cases[] = {
      {"all at one place", kConformal, 1, 4,
       [](PointTables& t) {
         for (int i = 1; i <= 4; ++i) t.transform.x[i] = 100, t.transform.y[i] = 200;
       },
       VEXFIT_E_RANK_DEFECT},
      {"collinear for the affine model", kGeneralPolynomial, 1, 5,
       [](PointTables& t) {
         for (int i = 1; i <= 5; ++i) t.transform.y[i] = 3 * t.transform.x[i] - 7;
       },
       VEXFIT_E_RANK_DEFECT},
      {"one point for four unknowns", kConformal, 1, 1, [](PointTables&) {}, VEXFIT_E_TOO_FEW_POINTS},
      {"an infinite secondary coordinate", kIsometric, 1, 5, [](PointTables& t) { t.secondary.y[3] = std::numeric_limits<long double>::infinity(); },
       VEXFIT_E_NOT_FINITE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PointTables t(10);
    controlPoints(t, c.n, 3);
    c.spoil(t);
    for (int i = 1; i <= 10; ++i) t.vx[i] = t.vy[i] = 777.0L;
    SettledSettings s;
    s.model = c.model;
    s.degree = c.degree;
    StageChannels io;
    FitResult f;
    EXPECT_FALSE(FitAndReport(t, s, Unknowns{vexfit_unknowns(c.model, c.degree), 2}, io.channels(), f));
    EXPECT_EQ(f.status, c.status);
    EXPECT_FALSE(f.handle);
    const std::vector<std::string> protocol = io.protocolLines();
    ASSERT_EQ(protocol.size(), 4u + static_cast<std::size_t>(c.n) + 1u);
    EXPECT_EQ(protocol.back(), "*** Defekt układu dla okreslonego modelu i stopnia transformacji");
    stagetest::expectLines(io.errLogLines(), {" *** Defekt układu dla określonego modelu i stopnia transformacji"});
    EXPECT_TRUE(io.frontend.panelVisible);
    EXPECT_EQ(io.frontend.monitor[7], " ");
    EXPECT_EQ(t.vx[1], 777.0L);  // no residuals from a failed fit
  }
}

// The unknowns the run counts are the library's.
TEST(ControlPointFit, UnknownsAreTheLibrarys) {
  for (std::int32_t model : {kConformal, kGeneralPolynomial, kIsometric})
    for (std::int32_t d = 1; d <= 9; ++d) {
      const std::int32_t want = model == kConformal ? 2 * d + 2 : model == kGeneralPolynomial ? (d + 1) * (d + 2) : 3;
      EXPECT_EQ(unknownsFor(model, d), want) << model << " " << d;
    }
  EXPECT_EQ(unknownsFor(kConformal, 0), 0);
  EXPECT_EQ(unknownsFor(7, 1), 0);
}

}  // namespace
}  // namespace tp
