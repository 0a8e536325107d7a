// The results stage's batch (PointTransformer::rows) against the per-point
// entry on the real library: every printed field equal for 2, 3 and 4
// decimals, also at points placed on the rounding boundaries of dx, dy,
// Xk, Yk and dr, where the double sums alone would print differently.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "fit/fit_report.h"
#include "points/point_tables.h"
#include "results/point_entry.h"
#include "results/result_lines.h"
#include "stage_channels.h"
#include "text/field_formats.h"
#include "vexfit2.h"

namespace tp {
namespace {

using stagetest::StageChannels;

TEST(RoundingBoundary, HalfWayPointsOfTheLastDecimal) {
  struct Case {
    long double v;
    int d;
    bool near;
  } cases[] = {
      {0.12345L, 4, true},          {0.1234L, 4, false},          {-0.00005L, 4, true},
      {1.005L, 2, true},            {1.0051L, 2, false},          {0.0005L, 3, true},
      {7450000.12345L, 4, true},    {7450000.1234L, 4, false},    {5750000.005L, 2, true},
      {0.12345L - 1e-9L, 4, true},  {0.12345L + 1.4e-9L, 4, true}, {0.12345L - 1e-8L, 4, false},
      {0.0L, 4, true},              {-0.0L, 2, true},             {-1e-9L, 3, true},
      {2e-9L, 3, false},            {-2e-9L, 3, false},           {0.5L, 0, true},
      {NAN, 4, true},               {INFINITY, 3, true},
  };
  for (const Case& c : cases) EXPECT_EQ(nearRoundingBoundary(c.v, c.d, 1.5e-9L), c.near) << c.v << " d " << c.d;
}

void grid(long double x, long double y, long double& X, long double& Y) {
  const long double a = -0.0433923L, m = 1.000287L;
  X = 5751873.412L + m * ((x - 11000) * std::cos(a) - (y - 11000) * std::sin(a)) + 0.041L * std::sin(x / 1000);
  Y = 7452196.538L + m * ((x - 11000) * std::sin(a) + (y - 11000) * std::cos(a)) + 0.024L * std::sin(y / 750);
}

// n control points (with 1 cm noise) and `extra` points, fitted.
void fitted(PointTables& t, const SettledSettings& s, int n, int extra, FitResult& fit) {
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> u(1000, 21000);
  std::normal_distribution<double> noise(0, 0.01);
  for (int i = 1; i <= n + extra; ++i) {
    t.transform.name[i] = PointName::fromToken(std::to_string(i));
    t.transform.x[i] = u(rng);
    t.transform.y[i] = u(rng);
    if (i <= n) {
      grid(t.transform.x[i], t.transform.y[i], t.secondary.x[i], t.secondary.y[i]);
      t.secondary.x[i] += noise(rng);
      t.secondary.y[i] += noise(rng);
      t.secondary.name[i] = t.transform.name[i];
    }
  }
  t.controlCount = n;
  t.transformCount = n + extra;
  t.secondaryCount = n;
  const std::int32_t unknowns = s.model == kConformal ? 2 * s.degree + 2
                         : s.model == kIsometric ? 3
                                                 : (s.degree + 1) * (s.degree + 2);
  StageChannels c;
  ASSERT_TRUE(FitAndReport(t, s, Unknowns{unknowns, 2 * n - unknowns}, c.channels(), fit));
}

std::string texts(const PointTables& t, std::int32_t i, const TransformedPoint& p, int d) {
  std::string s;
  appendListingLine(s, t.transform.name[i], t.transform.x[i], t.transform.y[i], p, d);
  s += '|';
  appendXySkLine(s, t.transform.name[i], p, d);
  return s;
}

// The per-point value of one printed field at a primary point.
using Field = std::function<long double(const TransformedPoint&)>;

// Points on the segment from a to b where the field's text changes, each
// found by bisection to the last bit of x, y.
void boundaryPoints(const PointTransformer& entry, PointTables& t, std::int32_t row, const Field& field, int d,
                    long double ax, long double ay, long double bx, long double by,
                    std::vector<std::pair<long double, long double>>& out) {
  auto text = [&](long double s) {
    t.transform.x[row] = ax + s * (bx - ax);
    t.transform.y[row] = ay + s * (by - ay);
    return fixed(field(entry(row)), 0, d);
  };
  long double lo = 0, hi = 1;
  const std::string first = text(lo);
  if (text(hi) == first) return;
  for (int k = 0; k < 80; ++k) {
    const long double mid = (lo + hi) / 2;
    (text(mid) == first ? lo : hi) = mid;
  }
  text(lo);
  out.emplace_back(t.transform.x[row], t.transform.y[row]);
  text(hi);
  out.emplace_back(t.transform.x[row], t.transform.y[row]);
}

struct ModelCase {
  int model, degree;
};

class BatchRows : public testing::TestWithParam<ModelCase> {};

TEST_P(BatchRows, EveryFieldPrintsAsThroughTheEntry) {
  SettledSettings s;
  s.model = GetParam().model;
  s.degree = GetParam().degree;
  PointTables t(30000);
  FitResult fit;
  fitted(t, s, 200, 20000, fit);
  const PointTransformer transform(t, s, fit);
  ASSERT_TRUE(transform.batched());

  // Points where a field's text changes, on random segments: 2 km long
  // for the corrections (which change by centimetres over kilometres),
  // 20 cm for the coordinates.
  const std::int32_t scratch = t.transformCount + 1;
  std::vector<std::pair<long double, long double>> boundary;
  std::mt19937_64 rng(6);
  std::uniform_real_distribution<double> u(1000, 21000), step(-1, 1);
  const struct {
    Field value;
    double length;
  } fields[] = {{[](const TransformedPoint& p) { return p.dx; }, 2000},
                {[](const TransformedPoint& p) { return p.dy; }, 2000},
                {[](const TransformedPoint& p) { return p.Xk; }, 0.2},
                {[](const TransformedPoint& p) { return p.Yk; }, 0.2},
                {[](const TransformedPoint& p) { return p.dr; }, 2000}};
  for (int d : {2, 3, 4})
    for (const auto& f : fields)
      for (int k = 0; k < 12; ++k) {
        const long double ax = u(rng), ay = u(rng);
        boundaryPoints(transform, t, scratch, f.value, d, ax, ay, ax + f.length * step(rng),
                       ay + f.length * step(rng), boundary);
      }
  ASSERT_GT(boundary.size(), 100u);
  for (const auto& [x, y] : boundary) {
    const std::int32_t i = ++t.transformCount;
    std::string name = "G";
    name += std::to_string(i);
    t.transform.name[i] = PointName::fromToken(name);
    t.transform.x[i] = x;
    t.transform.y[i] = y;
  }

  // The double sums alone would print some of these differently.
  const std::int32_t first = scratch, count = t.transformCount - scratch + 1;
  std::vector<long double> fdx(count), fdy(count);
  ASSERT_EQ(vexfit_transform(fit.handle.get(), count, &t.transform.x[first], 16, &t.transform.y[first], 16, nullptr,
                             0, nullptr, 0, fdx.data(), 16, fdy.data(), 16, VEXFIT_FAST_CORRECTION, nullptr),
            VEXFIT_OK);
  int wouldDiffer = 0;
  for (std::int32_t k = 0; k < count; ++k) {
    const TransformedPoint p = transform(first + k);
    for (int d : {2, 3, 4})
      wouldDiffer += fixed(fdx[k], 0, d) != fixed(p.dx, 0, d) || fixed(fdy[k], 0, d) != fixed(p.dy, 0, d);
  }
  EXPECT_GT(wouldDiffer, 0);

  std::vector<TransformedPoint> rows(static_cast<std::size_t>(t.transformCount));
  for (int d : {2, 3, 4}) {
    transform.rows(1, t.transformCount, d, rows.data());
    for (std::int32_t i = 1; i <= t.transformCount; ++i) {
      const TransformedPoint p = transform(i);
      const TransformedPoint& q = rows[static_cast<std::size_t>(i - 1)];
      ASSERT_EQ(texts(t, i, q, d), texts(t, i, p, d)) << "row " << i << " decimals " << d;
      ASSERT_LE(std::fabs(q.dx - p.dx), 1e-9L);
      ASSERT_LE(std::fabs(q.dy - p.dy), 1e-9L);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Models, BatchRows,
                         testing::Values(ModelCase{kConformal, 1}, ModelCase{kConformal, 4},
                                         ModelCase{kGeneralPolynomial, 3}, ModelCase{kIsometric, 1}),
                         [](const auto& i) {
                           return "model" + std::to_string(i.param.model) + "_degree" + std::to_string(i.param.degree);
                         });

// A stand-in entry: a shift with a constant correction.
void shiftEntry(const long double* x, const long double* y, long double* X, long double* Y, long double* Xk,
                long double* Yk, const std::int32_t*, const std::int32_t*, const long double*, const long double*,
                const long double*, const long double*, const long double*, const long double*, const std::int32_t*,
                const long double*, const std::int32_t*, const long double*, const std::int32_t*, const long double*,
                const std::int32_t*, const long double*, const std::int32_t*, long double* dx, long double* dy) {
  *X = *x + 1000;
  *Y = *y - 1000;
  *dx = 0.25L;
  *dy = -0.5L;
  *Xk = *X + *dx;
  *Yk = *Y + *dy;
}

// A stand-in entry goes row by row through it; the run's transformer
// needs the fit's handle.
TEST(BatchRowsWithout, StandInEntryGoesRowByRow) {
  SettledSettings s;
  PointTables t(2000);
  FitResult fit;
  fitted(t, s, 30, 100, fit);
  const PointTransformer standIn(&shiftEntry, t, s, fit);
  EXPECT_FALSE(standIn.batched());
  std::vector<TransformedPoint> rows(130);
  standIn.rows(1, 130, 3, rows.data());
  for (std::int32_t i = 1; i <= 130; ++i) {
    const TransformedPoint& p = rows[static_cast<std::size_t>(i - 1)];
    EXPECT_EQ(p.X, t.transform.x[i] + 1000) << i;
    EXPECT_EQ(p.Yk, t.transform.y[i] - 1000 - 0.5L) << i;
    EXPECT_EQ(p.dr, std::sqrt(0.25L * 0.25L + 0.5L * 0.5L)) << i;
  }
  EXPECT_TRUE(PointTransformer(t, s, fit).batched());
  EXPECT_THROW(PointTransformer(t, s, FitResult{}), std::invalid_argument);
}

}  // namespace
}  // namespace tp
