// The C entries vexfit_diagnose and vexfit_snoop on fit handles: leverages,
// leave-one-out residuals and statistics against refits of handles without
// each point (for every model and several degrees), the argument checks,
// and data snooping of planted blunders.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "simulated_points.h"
#include "vexfit2.h"

namespace {

using vexfit_test::Points;
using vexfit_test::simulate;

struct Handle {
  vexfit_fit* fit = nullptr;
  ~Handle() { vexfit_fit_destroy(fit); }
};

// Fit of the points except `skip` (-1: all), optionally with point `moved`
// shifted by (ddx, ddy).
vexfit_status make(int model, int degree, const Points& p, int skip, Handle& h, int moved = -1,
                   long double ddx = 0, long double ddy = 0) {
  Points q;
  for (int i = 0; i < p.n(); ++i) {
    if (i == skip) continue;
    q.x1.push_back(p.x1[i]);
    q.y1.push_back(p.y1[i]);
    q.x2.push_back(p.x2[i] + (i == moved ? ddx : 0));
    q.y2.push_back(p.y2[i] + (i == moved ? ddy : 0));
  }
  const ptrdiff_t s = sizeof(long double);
  return vexfit_fit_create(model, degree, q.n(), q.x1.data(), s, q.y1.data(), s, q.x2.data(), s,
                           q.y2.data(), s, 0, &h.fit, nullptr, nullptr);
}

void model_value(const Handle& h, long double x, long double y, long double& X, long double& Y) {
  long double dx, dy;
  ASSERT_EQ(vexfit_transform(h.fit, 1, &x, 0, &y, 0, &X, 0, &Y, 0, &dx, 0, &dy, 0, VEXFIT_NO_CORRECTION, nullptr),
            VEXFIT_OK);
}

struct Case {
  int model, degree, n;
  long double loo_tolerance, leverage_tolerance, perturbation;
};

class DiagnoseAgainstRefits : public ::testing::TestWithParam<Case> {};

TEST_P(DiagnoseAgainstRefits, EveryPoint) {
  const Case& c = GetParam();
  const bool rigid = c.model == VEXFIT_ISOMETRIC;
  const Points p = simulate(c.n, 40 + c.degree, 0.05, !rigid, rigid ? 1.0L : 1.0003L);
  Handle full;
  ASSERT_EQ(make(c.model, c.degree, p, -1, full), VEXFIT_OK);
  std::vector<long double> h(c.n), lx(c.n), ly(c.n), t(c.n);
  std::vector<int> verdict(c.n);
  vexfit_diagnosis sum;
  const ptrdiff_t s = sizeof(long double);
  ASSERT_EQ(vexfit_diagnose(full.fit, VEXFIT_DEFAULT_ALPHA, &sum, h.data(), s, lx.data(), s, ly.data(), s,
                            t.data(), s, verdict.data(), sizeof(int), nullptr),
            VEXFIT_OK);
  int32_t r = 0;
  ASSERT_EQ(vexfit_fit_sizes(full.fit, nullptr, nullptr, nullptr, nullptr, &r, nullptr), VEXFIT_OK);
  EXPECT_EQ(sum.df, r - 2);
  EXPECT_EQ(sum.testable, 1);
  long double ss = 0;
  ASSERT_EQ(vexfit_fit_sum_of_squares(full.fit, &ss), VEXFIT_OK);
  for (int i = 0; i < c.n; ++i) {
    SCOPED_TRACE(i);
    Handle without;
    ASSERT_EQ(make(c.model, c.degree, p, i, without), VEXFIT_OK);
    long double X, Y;
    model_value(without, p.x1[i], p.y1[i], X, Y);
    EXPECT_NEAR(lx[i], p.x2[i] - X, c.loo_tolerance);
    EXPECT_NEAR(ly[i], p.y2[i] - Y, c.loo_tolerance);
    long double ss_without = 0;
    ASSERT_EQ(vexfit_fit_sum_of_squares(without.fit, &ss_without), VEXFIT_OK);
    const long double brute = (ss - ss_without) / 2 / (ss_without / (r - 2));
    EXPECT_NEAR(t[i], brute, 1e-6L * (1 + brute));
    EXPECT_EQ(verdict[i], t[i] > sum.critical ? VEXFIT_SUSPECT : VEXFIT_ACCEPTED);
    // Leverage: the mean of the two diagonal derivatives of the point's
    // fitted values with respect to its own observations.
    long double X0, Y0, X1, Y1, X2, Y2;
    model_value(full, p.x1[i], p.y1[i], X0, Y0);
    Handle mx, my;
    ASSERT_EQ(make(c.model, c.degree, p, -1, mx, i, c.perturbation, 0), VEXFIT_OK);
    ASSERT_EQ(make(c.model, c.degree, p, -1, my, i, 0, c.perturbation), VEXFIT_OK);
    model_value(mx, p.x1[i], p.y1[i], X1, Y1);
    model_value(my, p.x1[i], p.y1[i], X2, Y2);
    EXPECT_NEAR(h[i], ((X1 - X0) + (Y2 - Y0)) / (2 * c.perturbation), c.leverage_tolerance);
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryModel, DiagnoseAgainstRefits,
    ::testing::Values(Case{VEXFIT_CONFORMAL, 1, 12, 1e-7L, 1e-9L, 1},
                      Case{VEXFIT_CONFORMAL, 3, 16, 1e-7L, 1e-9L, 1},
                      Case{VEXFIT_CONFORMAL, 6, 24, 1e-7L, 1e-9L, 1},
                      Case{VEXFIT_POLYNOMIAL, 1, 10, 1e-7L, 1e-9L, 1},
                      Case{VEXFIT_POLYNOMIAL, 2, 14, 1e-7L, 1e-9L, 1},
                      Case{VEXFIT_POLYNOMIAL, 4, 30, 1e-7L, 1e-9L, 1},
                      // Linearised at the solution: second-order terms.
                      Case{VEXFIT_ISOMETRIC, 1, 12, 1e-5L, 1e-6L, 1e-3L}));

TEST(Diagnose, ArgumentsAndOptionalOutputs) {
  const Points p = simulate(8, 2, 0.01);
  Handle h;
  ASSERT_EQ(make(VEXFIT_CONFORMAL, 1, p, -1, h), VEXFIT_OK);
  for (long double alpha : {0.0L, 1.0L, -0.1L, static_cast<long double>(NAN)})
    EXPECT_EQ(vexfit_diagnose(h.fit, alpha, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr),
              VEXFIT_E_ARGUMENT);
  EXPECT_EQ(vexfit_diagnose(nullptr, 0.01L, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr),
            VEXFIT_E_ARGUMENT);
  vexfit_diagnosis sum{};
  EXPECT_EQ(vexfit_diagnose(h.fit, 0.01L, &sum, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr),
            VEXFIT_OK);
  EXPECT_EQ(sum.alpha, 0.01L);
  EXPECT_EQ(sum.df, 10);
  EXPECT_GT(sum.critical, 1);
  EXPECT_EQ(vexfit_snoop(h.fit, 0.01L, -1, 5, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), VEXFIT_E_ARGUMENT);
}

// Strided output: the statistics land in an array of records.
TEST(Diagnose, StridedRecords) {
  const Points p = simulate(9, 3, 0.01);
  Handle h;
  ASSERT_EQ(make(VEXFIT_CONFORMAL, 1, p, -1, h), VEXFIT_OK);
  struct Row {
    long double h, t;
    int verdict;
  };
  std::vector<Row> rows(9);
  std::vector<long double> plain(9);
  ASSERT_EQ(vexfit_diagnose(h.fit, 0.05L, nullptr, &rows[0].h, sizeof(Row), nullptr, 0, nullptr, 0, &rows[0].t,
                            sizeof(Row), &rows[0].verdict, sizeof(Row), nullptr),
            VEXFIT_OK);
  ASSERT_EQ(vexfit_diagnose(h.fit, 0.05L, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, plain.data(),
                            sizeof(long double), nullptr, 0, nullptr),
            VEXFIT_OK);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(rows[i].t, plain[i]);
    EXPECT_GT(rows[i].h, 0);
    EXPECT_TRUE(rows[i].verdict == VEXFIT_SUSPECT || rows[i].verdict == VEXFIT_ACCEPTED);
  }
}

TEST(Snoop, RemovesThePlantedBlundersInOrder) {
  Points p = simulate(20, 91, 0.01);
  p.x2[3] += 0.25;
  p.y2[11] -= 0.15;
  p.x2[11] += 0.12;
  for (int model : {VEXFIT_CONFORMAL, VEXFIT_POLYNOMIAL}) {
    SCOPED_TRACE(model);
    Handle h;
    ASSERT_EQ(make(model, 1, p, -1, h), VEXFIT_OK);
    int32_t removed[20], steps = -1;
    long double t[20], m0[20];
    int stop = -1;
    ASSERT_EQ(vexfit_snoop(h.fit, VEXFIT_DEFAULT_ALPHA, 0, -1, removed, t, m0, &steps, &stop, nullptr), VEXFIT_OK);
    ASSERT_EQ(steps, 2);
    EXPECT_EQ(removed[0], 3);
    EXPECT_EQ(removed[1], 11);
    EXPECT_EQ(stop, VEXFIT_SNOOP_CLEAN);
    EXPECT_GT(m0[0], m0[1]);
    EXPECT_LT(m0[1], 0.02L);
    // The m0 after the last step is that of a fit without both points, to
    // the rounding of the residuals (about 1e-12 m at grid coordinates,
    // which the snooping's sum of squares, taken from the first fit, keeps:
    // 1e-10 relative).
    Points q;
    for (int i = 0; i < 20; ++i)
      if (i != 3 && i != 11) {
        q.x1.push_back(p.x1[i]), q.y1.push_back(p.y1[i]);
        q.x2.push_back(p.x2[i]), q.y2.push_back(p.y2[i]);
      }
    Handle rest;
    ASSERT_EQ(make(model, 1, q, -1, rest), VEXFIT_OK);
    long double m0_rest = 0;
    ASSERT_EQ(vexfit_fit_m0(rest.fit, &m0_rest), VEXFIT_OK);
    EXPECT_NEAR(m0[1], m0_rest, 1e-10L * m0_rest);
    // A limit of one step stops with a suspect left.
    ASSERT_EQ(vexfit_snoop(h.fit, VEXFIT_DEFAULT_ALPHA, 0, 1, removed, t, m0, &steps, &stop, nullptr), VEXFIT_OK);
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(stop, VEXFIT_SNOOP_LIMIT);
  }
}

}  // namespace
