// Tests of single control points: leverages and leave-one-out residuals
// against brute-force refits through the library's fit entries, the
// statistic against the sums of squares of those refits, the calibration of
// the test on simulated clean data, and the detection of planted blunders.
//
// The R factor is computed here independently of the library: the upper
// Cholesky factor of the normal matrix of the design rows (R^T R = A^T A),
// built from the centring and the coefficients that the fit returned.
#include <gtest/gtest.h>

#include <boost/math/distributions/binomial.hpp>
#include <cmath>
#include <random>
#include <vector>

#include "diagnostics.h"
#include "fit_tables.h"
#include "simulated_points.h"

namespace {

using vexfit::PointStatistics;
using vexfit::PointVerdict;
using vexfit_test::Model;
using vexfit_test::Points;
using vexfit_test::simulate;

struct Diagnosed {
  explicit Diagnosed(int32_t high = 10000) : tables(high) {}
  bool ok = false;
  vexfit_test::Tables tables;
  int32_t columns = 0;
  std::vector<long double> r;
  vexfit::DiagnosisSummary summary;
  std::vector<PointStatistics> points;
  long double m0 = 0;
};

// Design rows in the normalised unknowns (see diagnostics.h), for the
// model that `t` holds after its fit.
int32_t design_rows(const vexfit_test::Tables& t, long double x, long double y,
                    long double* rows) {
  const long double xi = (x - t.xo) * t.scale, eta = (y - t.yo) * t.scale;
  const int32_t d = t.degree;
  switch (t.model) {
    case Model::conformal: {
      const int32_t c = 2 * d + 2;
      long double pr = 1, pi = 0;
      for (int32_t m = 0; m <= d; ++m) {
        rows[2 * m] = pr;
        rows[2 * m + 1] = -pi;
        rows[c + 2 * m] = pi;
        rows[c + 2 * m + 1] = pr;
        const long double tr = pr * xi - pi * eta;
        pi = pr * eta + pi * xi;
        pr = tr;
      }
      return 2;
    }
    case Model::polynomial: {
      int32_t col = 0;
      for (int32_t i = 0; i <= d; ++i)
        for (int32_t j = 0; j <= d - i; ++j)
          rows[col++] = std::pow(xi, static_cast<long double>(i)) *
                        std::pow(eta, static_cast<long double>(j));
      return 1;
    }
    case Model::isometric: {
      // Derivatives of X, Y in (tx, ty, alpha) at the fitted rotation.
      const long double ca = t.coefficient(3) * t.scale, sa = t.coefficient(4) * t.scale;
      rows[0] = 1, rows[1] = 0, rows[2] = -(sa * xi + ca * eta);
      rows[3] = 0, rows[4] = 1, rows[5] = ca * xi - sa * eta;
      return 2;
    }
  }
  return 0;
}

int32_t columns_of(Model m, int32_t d) {
  return m == Model::polynomial ? (d + 1) * (d + 2) / 2 : m == Model::isometric ? 3 : 2 * d + 2;
}

// Fits the points listed in `active` (all when empty) through the table
// entries and diagnoses the fit.
void fit_and_diagnose(Model m, int32_t d, const Points& p, const std::vector<int32_t>& active,
                      long double alpha, Diagnosed& out) {
  vexfit_test::Tables& t = out.tables;
  t.n = 0;
  for (int32_t i : active) t.add(p.x1[i], p.y1[i], p.x2[i], p.y2[i]);
  out.ok = t.run(m, d) == 0;
  if (!out.ok) return;
  const int32_t c = out.columns = columns_of(m, d);
  std::vector<long double> normal(c * c, 0.0L), rows(2 * c);
  for (int32_t i = 1; i <= t.n; ++i) {
    const int32_t count = design_rows(t, t.x1[i], t.y1[i], rows.data());
    for (int32_t k = 0; k < count; ++k)
      for (int32_t a = 0; a < c; ++a)
        for (int32_t b = 0; b < c; ++b) normal[a * c + b] += rows[k * c + a] * rows[k * c + b];
  }
  // Upper Cholesky factor.
  out.r.assign(c * c, 0.0L);
  for (int32_t j = 0; j < c; ++j) {
    long double s = normal[j * c + j];
    for (int32_t k = 0; k < j; ++k) s -= out.r[k * c + j] * out.r[k * c + j];
    out.r[j * c + j] = std::sqrt(s);
    for (int32_t i = j + 1; i < c; ++i) {
      long double v = normal[j * c + i];
      for (int32_t k = 0; k < j; ++k) v -= out.r[k * c + j] * out.r[k * c + i];
      out.r[j * c + i] = v / out.r[j * c + j];
    }
  }
  const int32_t redundancy = 2 * t.n - t.u();
  vexfit::FitForDiagnosis f{c, out.r.data(), t.n, redundancy, t.sum_of_squares(),
                            t.vx.data() + 1, t.vy.data() + 1};
  out.points.assign(t.n, {});
  out.summary = vexfit::diagnose(
      f, [&](int32_t i, long double* rw) { return design_rows(t, t.x1[i + 1], t.y1[i + 1], rw); },
      alpha, out.points.data());
  out.m0 = redundancy > 0 ? std::sqrt(t.sum_of_squares() / redundancy) : 0;
}

std::vector<int32_t> all_but(int n, int skip) {
  std::vector<int32_t> v;
  for (int i = 0; i < n; ++i)
    if (i != skip) v.push_back(i);
  return v;
}

struct BruteCase {
  Model model;
  int32_t degree;
  int n;
  long double loo_tolerance;       // metres
  long double leverage_tolerance;  // dimensionless
  long double perturbation;        // metres, for the leverage by refit
};

class AgainstRefits : public ::testing::TestWithParam<BruteCase> {};

// Leave-one-out residual of point i = its secondary coordinates minus the
// model of the fit without it; the leverage block = the change of the
// point's fitted values when its own observation moves; the statistic from
// the sums of squares of the fits with and without the point.
TEST_P(AgainstRefits, LeaveOneOutLeverageAndStatistic) {
  const BruteCase& bc = GetParam();
  const bool rigid = bc.model == Model::isometric;
  const Points p = simulate(bc.n, 11 + bc.degree, 0.05, !rigid, rigid ? 1.0L : 1.0003L);
  Diagnosed full;
  fit_and_diagnose(bc.model, bc.degree, p, all_but(p.n(), -1), vexfit::default_alpha, full);
  ASSERT_TRUE(full.ok);
  const int32_t r = 2 * bc.n - full.tables.u();
  ASSERT_GE(r, 3);
  const long double ss = full.tables.sum_of_squares();
  long double trace = 0;
  for (int i = 0; i < p.n(); ++i) {
    SCOPED_TRACE(i);
    const PointStatistics& s = full.points[i];
    ASSERT_EQ(s.verdict == PointVerdict::suspect || s.verdict == PointVerdict::accepted, true);
    trace += 2 * s.leverage;

    Diagnosed without;
    fit_and_diagnose(bc.model, bc.degree, p, all_but(p.n(), i), vexfit::default_alpha, without);
    ASSERT_TRUE(without.ok);
    const auto pred = without.tables.point(p.x1[i], p.y1[i]);
    EXPECT_NEAR(s.loo_x, p.x2[i] - pred.X, bc.loo_tolerance);
    EXPECT_NEAR(s.loo_y, p.y2[i] - pred.Y, bc.loo_tolerance);

    const long double ss_without = without.tables.sum_of_squares();
    const long double t_brute = (ss - ss_without) / 2 / (ss_without / (r - 2));
    EXPECT_NEAR(s.statistic, t_brute, 1e-6L * (1 + t_brute));

    // Leverage block column by column: move X, then Y, of point i.
    const long double moved[2][2] = {{bc.perturbation, 0}, {0, bc.perturbation}};
    long double h[2][2];
    for (int k = 0; k < 2; ++k) {
      Points q = p;
      q.x2[i] += moved[k][0];
      q.y2[i] += moved[k][1];
      Diagnosed shifted;
      fit_and_diagnose(bc.model, bc.degree, q, all_but(p.n(), -1), vexfit::default_alpha, shifted);
      ASSERT_TRUE(shifted.ok);
      const auto a = full.tables.point(p.x1[i], p.y1[i]);
      const auto b = shifted.tables.point(p.x1[i], p.y1[i]);
      h[0][k] = (b.X - a.X) / bc.perturbation;
      h[1][k] = (b.Y - a.Y) / bc.perturbation;
    }
    EXPECT_NEAR(s.h11, h[0][0], bc.leverage_tolerance);
    EXPECT_NEAR(s.h12, h[0][1], bc.leverage_tolerance);
    EXPECT_NEAR(s.h12, h[1][0], bc.leverage_tolerance);
    EXPECT_NEAR(s.h22, h[1][1], bc.leverage_tolerance);
  }
  // The leverages of all 2n equations add up to the number of unknowns.
  EXPECT_NEAR(trace, static_cast<long double>(full.tables.u()), 1e-12L);
}

INSTANTIATE_TEST_SUITE_P(
    EveryModel, AgainstRefits,
    ::testing::Values(BruteCase{Model::conformal, 1, 12, 1e-7L, 1e-9L, 1},
                      BruteCase{Model::conformal, 2, 14, 1e-7L, 1e-9L, 1},
                      BruteCase{Model::conformal, 3, 16, 1e-7L, 1e-9L, 1},
                      BruteCase{Model::conformal, 5, 20, 1e-7L, 1e-9L, 1},
                      BruteCase{Model::polynomial, 1, 12, 1e-7L, 1e-9L, 1},
                      BruteCase{Model::polynomial, 2, 14, 1e-7L, 1e-9L, 1},
                      BruteCase{Model::polynomial, 3, 18, 1e-7L, 1e-9L, 1},
                      // Linearised at the solution: second-order terms.
                      BruteCase{Model::isometric, 1, 12, 1e-5L, 1e-6L, 1e-3L}));

// On clean data the statistic of one point follows F(2, r - 2), so over
// independent data sets the count of false suspects among the first points
// is binomial(sets, alpha); over all points of every set the share is
// alpha too (the tests within a set are correlated, so the bounds of that
// share are taken twice as wide).
struct CalibrationCase {
  Model model;
  int32_t degree;
  int n;
  long double alpha;
};

class Calibration : public ::testing::TestWithParam<CalibrationCase> {};

TEST_P(Calibration, FalseSuspectsWithinBinomialBounds) {
  const CalibrationCase& cc = GetParam();
  constexpr int sets = 3000;
  const bool rigid = cc.model == Model::isometric;
  int first_suspect = 0, all_suspects = 0;
  Diagnosed d;
  for (int k = 0; k < sets; ++k) {
    const Points p = simulate(cc.n, 5000 + k, 0.01, false, rigid ? 1.0L : 1.0003L);
    fit_and_diagnose(cc.model, cc.degree, p, all_but(cc.n, -1), cc.alpha, d);
    ASSERT_TRUE(d.ok);
    ASSERT_TRUE(d.summary.testable);
    first_suspect += d.points[0].verdict == PointVerdict::suspect;
    for (const PointStatistics& s : d.points) all_suspects += s.verdict == PointVerdict::suspect;
  }
  const double tail = 1e-4;
  const boost::math::binomial_distribution<double> one(sets, static_cast<double>(cc.alpha));
  EXPECT_GE(first_suspect, boost::math::quantile(one, tail / 2));
  EXPECT_LE(first_suspect, boost::math::quantile(boost::math::complement(one, tail / 2)));
  const double tests = static_cast<double>(sets) * cc.n;
  const double mean = tests * static_cast<double>(cc.alpha);
  const double spread = 2 * 4 * std::sqrt(mean * (1 - static_cast<double>(cc.alpha)));
  EXPECT_NEAR(all_suspects, mean, spread + 1) << "share " << all_suspects / tests;
}

INSTANTIATE_TEST_SUITE_P(Levels, Calibration,
                         ::testing::Values(CalibrationCase{Model::conformal, 1, 12, 0.05L},
                                           CalibrationCase{Model::conformal, 1, 12, 0.001L},
                                           CalibrationCase{Model::polynomial, 2, 12, 0.05L},
                                           CalibrationCase{Model::isometric, 1, 10, 0.05L}));

// Data snooping through refits of the table entries.
vexfit::SnoopResult snoop_points(Model m, int32_t d, const Points& p, long double alpha) {
  return vexfit::snoop(p.n(), [&](const std::vector<int32_t>& active, vexfit::SnoopFit& f) {
    Diagnosed dg;
    fit_and_diagnose(m, d, p, active, alpha, dg);
    if (!dg.ok) return false;
    f.m0 = dg.m0;
    f.summary = dg.summary;
    f.points = dg.points;
    return true;
  });
}

TEST(Blunders, OneOfTwelveIsFoundAndSnoopedAlone) {
  Points p = simulate(12, 77, 0.01);
  p.x2[6] += 0.18;
  p.y2[6] -= 0.24;  // 0.30 m
  Diagnosed d;
  fit_and_diagnose(Model::conformal, 1, p, all_but(12, -1), vexfit::default_alpha, d);
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.summary.most_significant, 6);
  EXPECT_EQ(d.summary.suspects, 1);
  EXPECT_EQ(d.points[6].verdict, PointVerdict::suspect);
  // The fit of the others misses the point by about the blunder.
  EXPECT_NEAR(std::hypot(d.points[6].loo_x, d.points[6].loo_y), 0.30L, 0.05L);

  const vexfit::SnoopResult s = snoop_points(Model::conformal, 1, p, vexfit::default_alpha);
  ASSERT_TRUE(s.fitted);
  ASSERT_EQ(s.steps.size(), 1u);
  EXPECT_EQ(s.steps[0].removed, 6);
  EXPECT_LT(s.steps[0].m0_after, 0.02L);
  EXPECT_GT(s.m0_initial, 0.05L);
  EXPECT_EQ(s.remaining, all_but(12, 6));
  EXPECT_FALSE(s.stopped_undeterminable);
}

TEST(Blunders, SnoopingRemovesExactlyThePlantedTwo) {
  for (Model m : {Model::conformal, Model::polynomial}) {
    SCOPED_TRACE(static_cast<int>(m));
    Points p = simulate(20, 91, 0.01);
    p.x2[3] += 0.25;
    p.y2[11] -= 0.15;
    p.x2[11] += 0.12;
    const vexfit::SnoopResult s = snoop_points(m, 1, p, vexfit::default_alpha);
    ASSERT_TRUE(s.fitted);
    ASSERT_EQ(s.steps.size(), 2u);
    EXPECT_EQ(s.steps[0].removed, 3);  // the larger first
    EXPECT_EQ(s.steps[1].removed, 11);
    EXPECT_GT(s.steps[0].m0_after, s.steps[1].m0_after);
    EXPECT_LT(s.steps[1].m0_after, 0.02L);
  }
}

// Snooping stops when the fit without the suspect fails (a refit that
// the library's rank test refuses although the leverage was below 1), and
// keeps that suspect.
TEST(Blunders, SnoopingStopsWhereTheModelWouldBeUndetermined) {
  int calls = 0;
  const vexfit::SnoopResult s = vexfit::snoop(5, [&](const std::vector<int32_t>& active, vexfit::SnoopFit& f) {
    ++calls;
    if (active.size() < 4) return false;
    f.m0 = static_cast<long double>(active.size());
    f.points.assign(active.size(), {});
    f.summary.most_significant = 0;  // always the first active point
    f.points[0].statistic = 50;
    return true;
  });
  ASSERT_TRUE(s.fitted);
  ASSERT_EQ(s.steps.size(), 1u);
  EXPECT_EQ(s.steps[0].removed, 0);
  EXPECT_EQ(s.steps[0].statistic, 50);
  EXPECT_EQ(s.steps[0].m0_after, 4);
  EXPECT_EQ(s.m0_initial, 5);
  EXPECT_TRUE(s.stopped_undeterminable);
  EXPECT_EQ(s.remaining, (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(calls, 3);
}

// Too little redundancy: r - 2 < 1 gives no test (leverage and
// leave-one-out still given); r = 0 makes every point one the fit cannot
// check, without a division by zero.
TEST(Degenerate, NoTestAndUncheckablePoints) {
  struct Row {
    Model model;
    int32_t degree;
    int n;
    PointVerdict verdict;
  } rows[] = {
      {Model::conformal, 1, 2, PointVerdict::uncheckable},  // r = 0
      {Model::polynomial, 1, 3, PointVerdict::uncheckable}, // r = 0
      {Model::conformal, 1, 3, PointVerdict::no_test},      // r = 2
      {Model::isometric, 1, 2, PointVerdict::uncheckable},  // r = 1, one point fixes no rotation
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.n);
    const Points p = simulate(row.n, 3, 0.02, false, row.model == Model::isometric ? 1.0L : 1.0003L);
    Diagnosed d;
    fit_and_diagnose(row.model, row.degree, p, all_but(row.n, -1), vexfit::default_alpha, d);
    ASSERT_TRUE(d.ok);
    EXPECT_FALSE(d.summary.testable);
    EXPECT_EQ(d.summary.critical, 0);
    EXPECT_EQ(d.summary.suspects, 0);
    for (const PointStatistics& s : d.points) {
      EXPECT_EQ(s.verdict, row.verdict);
      EXPECT_TRUE(std::isfinite(s.loo_x) && std::isfinite(s.loo_y));
      EXPECT_EQ(s.statistic, 0);
    }
    if (row.verdict != PointVerdict::no_test) continue;
    for (int i = 0; i < row.n; ++i) {
      Diagnosed without;
      fit_and_diagnose(row.model, row.degree, p, all_but(row.n, i), vexfit::default_alpha, without);
      ASSERT_TRUE(without.ok);
      const auto pred = without.tables.point(p.x1[i], p.y1[i]);
      EXPECT_NEAR(d.points[i].loo_x, p.x2[i] - pred.X, 1e-7L);
      EXPECT_NEAR(d.points[i].loo_y, p.y2[i] - pred.Y, 1e-7L);
    }
  }
}

// A fit large enough to be split over threads gives every point the
// figures of the plain formulas with the inverse normal matrix.
TEST(LargeFit, EveryPointAsByTheNormalMatrix) {
  const Points p = simulate(45000, 4, 0.01);
  Diagnosed d(50000);
  fit_and_diagnose(Model::conformal, 1, p, all_but(p.n(), -1), 0.001L, d);
  ASSERT_TRUE(d.ok);
  const int c = d.columns;
  // N^-1 = R^-1 R^-T from the (test's own) Cholesky factor.
  std::vector<long double> rinv(c * c, 0.0L);
  for (int j = 0; j < c; ++j) {
    rinv[j * c + j] = 1 / d.r[j * c + j];
    for (int i = j - 1; i >= 0; --i) {
      long double s = 0;
      for (int k = i + 1; k <= j; ++k) s += d.r[i * c + k] * rinv[k * c + j];
      rinv[i * c + j] = -s / d.r[i * c + i];
    }
  }
  std::vector<long double> ninv(c * c, 0.0L);
  for (int a = 0; a < c; ++a)
    for (int b = 0; b < c; ++b)
      for (int k = 0; k < c; ++k) ninv[a * c + b] += rinv[a * c + k] * rinv[b * c + k];
  const long double ss = d.tables.sum_of_squares();
  const int32_t r = 2 * p.n() - 4;
  std::vector<long double> rows(2 * c);
  int suspects = 0;
  for (int i = 0; i < p.n(); ++i) {
    design_rows(d.tables, d.tables.x1[i + 1], d.tables.y1[i + 1], rows.data());
    long double h[2][2] = {{0, 0}, {0, 0}};
    for (int u = 0; u < 2; ++u)
      for (int v = 0; v < 2; ++v)
        for (int a = 0; a < c; ++a)
          for (int b = 0; b < c; ++b) h[u][v] += rows[u * c + a] * ninv[a * c + b] * rows[v * c + b];
    const PointStatistics& s = d.points[i];
    ASSERT_NEAR(s.leverage, (h[0][0] + h[1][1]) / 2, 1e-15L) << i;
    const long double m11 = 1 - h[0][0], m22 = 1 - h[1][1], m12 = -h[0][1], det = m11 * m22 - m12 * m12;
    const long double ex = d.tables.vx[i + 1], ey = d.tables.vy[i + 1];
    const long double q = (ex * (m22 * ex - m12 * ey) + ey * (m11 * ey - m12 * ex)) / det;
    ASSERT_NEAR(s.statistic, q / (2 * (ss - q) / (r - 2)), 1e-9L * (1 + s.statistic)) << i;
    suspects += s.verdict == PointVerdict::suspect;
  }
  EXPECT_EQ(d.summary.suspects, suspects);
}

TEST(Critical, QuantileAndTail) {
  // F(2, k) has the closed-form tail (1 + 2t/k)^(-k/2).
  for (int k : {1, 3, 10, 40}) {
    SCOPED_TRACE(k);
    for (long double a : {0.05L, 0.001L}) {
      const long double f = vexfit::critical_value(a, k);
      EXPECT_NEAR(std::pow(1 + 2 * f / k, -k / 2.0L), a, 1e-12L * a * 1e3);
      EXPECT_NEAR(vexfit::tail_probability(f, k), a, 1e-12L);
    }
  }
  EXPECT_EQ(vexfit::critical_value(0.001L, 0), 0);
  EXPECT_EQ(vexfit::critical_value(0, 5), 0);
  EXPECT_EQ(vexfit::tail_probability(0, 5), 1);
}

}  // namespace
