// Hausbrandt correction: exact at control points, the plain mean of the
// residuals far away, symmetric for symmetric layouts, the same with and
// without the control index, correct from several threads and after a new
// fit in the same tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <thread>

#include "fit_tables.h"

namespace vexfit_test {
namespace {

void noisy_fit_data(Tables& t, int n, unsigned seed, long double shift = 0) {
  std::mt19937_64 rng(seed);
  std::normal_distribution<double> noise(0, 0.03);
  for (auto [x, y] : spread_points(n, seed)) {
    const long double dx = x - kX0, dy = y - kY0;
    t.add(x, y, 6500000 + shift + 0.99991L * dx - 0.0123L * dy + 1e-6L * dx * dy / 100 + noise(rng),
          5600000 + 0.0123L * dx + 0.99991L * dy + noise(rng));
  }
}

// The same tables at other addresses: no fit registered them, so the
// per-point entry scans without an index.
Tables unregistered_copy(const Tables& t) {
  Tables c = t;
  return c;
}

struct ModelCase {
  Model model;
  int degree;
};

class AtControlPoints : public testing::TestWithParam<ModelCase> {};

TEST_P(AtControlPoints, CorrectionIsTheResidualExactly) {
  Tables t;
  noisy_fit_data(t, 300, 3);
  ASSERT_EQ(t.run(GetParam().model, GetParam().degree), 0);
  const Tables copy = unregistered_copy(t);
  for (const Tables* tt : std::initializer_list<const Tables*>{&t, &copy}) {
    for (int i = 1; i <= t.n; ++i) {
      const PointResult p = tt->point(t.x1[i], t.y1[i]);
      ASSERT_EQ(p.dx, t.vx[i]) << i;
      ASSERT_EQ(p.dy, t.vy[i]) << i;
      ASSERT_EQ(p.Xk, t.x2[i]) << i;
      ASSERT_EQ(p.Yk, t.y2[i]) << i;
      ASSERT_EQ(p.Xk, p.X + p.dx);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Models, AtControlPoints,
                         testing::Values(ModelCase{Model::conformal, 1}, ModelCase{Model::conformal, 4},
                                         ModelCase{Model::isometric, 1}, ModelCase{Model::polynomial, 1},
                                         ModelCase{Model::polynomial, 3}));

// Index and scan give bit-identical results everywhere, including a point
// that is not a control point but lies exactly on one.
TEST(Hausbrandt, IndexAndScanAgree) {
  Tables t;
  noisy_fit_data(t, 500, 8);
  ASSERT_EQ(t.run(Model::polynomial, 2), 0);
  const Tables copy = unregistered_copy(t);
  auto q = spread_points(500, 77);
  q.emplace_back(t.x1[17], t.y1[17]);
  for (auto [x, y] : q) {
    const PointResult a = t.point(x, y), b = copy.point(x, y);
    ASSERT_EQ(a.dx, b.dx);
    ASSERT_EQ(a.dy, b.dy);
    ASSERT_EQ(a.Xk, b.Xk);
    EXPECT_LT(std::fabs(a.dx), 0.2L);
  }
}

// Two control points at the same primary place: the correction there is the
// mean of their residuals, the limit of the weighted mean.
TEST(Hausbrandt, CoincidentControlPointsGiveMeanResidual) {
  Tables t;
  noisy_fit_data(t, 50, 9);
  t.add(t.x1[5], t.y1[5], t.x2[5] + 0.04L, t.y2[5] - 0.02L);
  ASSERT_EQ(t.run(Model::conformal, 1), 0);
  const Tables copy = unregistered_copy(t);
  for (const Tables* tt : std::initializer_list<const Tables*>{&t, &copy}) {
    const PointResult p = tt->point(t.x1[5], t.y1[5]);
    EXPECT_NEAR(static_cast<double>(p.dx - (t.vx[5] + t.vx[t.n]) / 2), 0, 1e-15);
    EXPECT_NEAR(static_cast<double>(p.dy - (t.vy[5] + t.vy[t.n]) / 2), 0, 1e-15);
  }
}

// Crafted fit state: identity model (scale 1/1000, a[1] = 1000), control
// positions on a 4-fold symmetric layout around (kX0, kY0) and residuals
// that rotate with it.  Queries rotated by 90 degrees get rotated
// corrections; mirrored layouts give mirrored ones.
Tables identity_state() {
  Tables t;
  t.model = Model::conformal;
  t.degree = 1;
  t.scale = 1.0L / 1000;
  t.xo = t.Xo = kX0;
  t.yo = t.Yo = kY0;
  t.fit[2] = 0;
  t.fit[3] = 0;
  t.fit[4] = 1000;
  t.fit[5] = 0;
  return t;
}

TEST(Hausbrandt, FourFoldSymmetry) {
  Tables t = identity_state();
  const std::complex<long double> base[] = {{400, 100}, {-250, 300}, {120, -50}};
  const std::complex<long double> res[] = {{0.03L, -0.01L}, {0.0L, 0.02L}, {-0.015L, 0.005L}};
  const std::complex<long double> I(0, 1);
  for (int k = 0; k < 4; ++k) {
    std::complex<long double> r = 1;
    for (int j = 0; j < k; ++j) r *= I;
    for (int b = 0; b < 3; ++b) {
      const std::complex<long double> p = r * base[b], v = r * res[b];
      t.add(0, 0, kX0 + p.real() + v.real(), kY0 + p.imag() + v.imag());
      t.vx[t.n] = v.real();
      t.vy[t.n] = v.imag();
    }
  }
  for (auto [qx, qy] : {std::pair<long double, long double>{37, 11}, {-500, 260}, {3000, -2000}, {0.5L, 0}}) {
    const PointResult a = t.point(kX0 + qx, kY0 + qy);
    const PointResult b = t.point(kX0 - qy, kY0 + qx);  // rotated by +90 degrees
    EXPECT_NEAR(static_cast<double>(b.dx + a.dy), 0, 1e-15) << qx << " " << qy;
    EXPECT_NEAR(static_cast<double>(b.dy - a.dx), 0, 1e-15) << qx << " " << qy;
  }
  // At the centre of symmetry the correction vanishes.
  const PointResult c = t.point(kX0, kY0);
  EXPECT_NEAR(static_cast<double>(c.dx), 0, 1e-16);
  EXPECT_NEAR(static_cast<double>(c.dy), 0, 1e-16);
}

TEST(Hausbrandt, FarAwayTendsToPlainMean) {
  Tables t = identity_state();
  const long double p[][4] = {{120, 40, 0.05L, -0.02L}, {-300, 80, 0.01L, 0.03L},
                              {60, -250, -0.02L, 0.04L}, {-90, -110, 0.03L, 0.01L}};
  for (auto& e : p) {
    t.add(0, 0, kX0 + e[0] + e[2], kY0 + e[1] + e[3]);
    t.vx[t.n] = e[2];
    t.vy[t.n] = e[3];
  }
  const long double mx = (0.05L + 0.01L - 0.02L + 0.03L) / 4, my = (-0.02L + 0.03L + 0.04L + 0.01L) / 4;
  // 1e1300 m: products of squared distances overflow; 1e2500 m: every
  // weight underflows.  Both must still give the limit.
  for (long double dist : {1e6L, 1e9L, 1e1300L, 1e2500L}) {
    const PointResult r = t.point(kX0 + dist * 0.6L, kY0 - dist * 0.8L);
    // The spread of the layout over the distance bounds the deviation.
    const double bound = std::max(static_cast<double>(0.1L * 400 / dist), 1e-18);
    EXPECT_NEAR(static_cast<double>(r.dx), static_cast<double>(mx), bound) << dist;
    EXPECT_NEAR(static_cast<double>(r.dy), static_cast<double>(my), bound) << dist;
    EXPECT_NE(r.dx, p[0][2]);
  }
  // Nearer, the closest control point dominates.
  const PointResult near = t.point(kX0 + 120.001L, kY0 + 40);
  EXPECT_NEAR(static_cast<double>(near.dx), 0.05, 1e-6);
}

// The weights depend only on ratios of distances: the same layout scaled by
// 2^1400 (positions near 1e428 m, beyond the two-double copy that the
// weighted sum otherwise reads) gives the same corrections.
TEST(Hausbrandt, ScaledLayoutGivesSameCorrection) {
  const long double k = std::ldexp(1.0L, 1400);
  Tables small = identity_state(), big = identity_state();
  big.xo = big.Xo = kX0 * k;
  big.yo = big.Yo = kY0 * k;
  big.scale = small.scale / k;
  big.fit[4] = small.fit[4] * k;
  const long double p[][4] = {{120, 40, 0.05L, -0.02L}, {-300, 80, 0.01L, 0.03L},
                              {60, -250, -0.02L, 0.04L}, {-90, -110, 0.03L, 0.01L}, {10, 300, -0.01L, 0.0L}};
  for (auto& e : p) {
    small.add(0, 0, kX0 + e[0] + e[2], kY0 + e[1] + e[3]);
    small.vx[small.n] = e[2];
    small.vy[small.n] = e[3];
    big.add(0, 0, (kX0 + e[0] + e[2]) * k, (kY0 + e[1] + e[3]) * k);
    big.vx[big.n] = e[2] * k;
    big.vy[big.n] = e[3] * k;
  }
  for (auto [qx, qy] : {std::pair<long double, long double>{37, 11}, {-500, 260}, {60, -250}}) {
    const PointResult a = small.point(kX0 + qx, kY0 + qy);
    const PointResult b = big.point((kX0 + qx) * k, (kY0 + qy) * k);
    EXPECT_NEAR(static_cast<double>(b.dx / k - a.dx), 0, 1e-17) << qx;
    EXPECT_NEAR(static_cast<double>(b.dy / k - a.dy), 0, 1e-17) << qx;
    EXPECT_TRUE(std::isfinite(b.dx) && std::fabs(b.dx) > 0);
  }
}

// A real fit of 4-fold symmetric data: the conformal model commutes with
// the rotation, so residuals and corrections rotate with the points.
TEST(Hausbrandt, SymmetricFitGivesSymmetricCorrections) {
  for (int degree : {1, 3}) {
    Tables t;
    const std::complex<long double> I(0, 1);
    const std::complex<long double> base[] = {{400, 100}, {-250, 300}, {120, -50}, {700, 650}};
    const std::complex<long double> bump[] = {{0.03L, -0.01L}, {0.0L, 0.02L}, {-0.015L, 0.005L}, {0.01L, 0.01L}};
    const std::complex<long double> c1 = std::polar(1.0003L, 0.2L);
    for (int k = 0; k < 4; ++k) {
      std::complex<long double> r = 1;
      for (int j = 0; j < k; ++j) r *= I;
      for (int b = 0; b < 4; ++b) {
        const std::complex<long double> p = r * base[b];
        const std::complex<long double> w = c1 * p + r * bump[b];
        t.add(kX0 + p.real(), kY0 + p.imag(), 6500000 + w.real(), 5600000 + w.imag());
      }
    }
    ASSERT_EQ(t.run(Model::conformal, degree), 0);
    for (int b = 1; b <= 4; ++b) {  // point b and its image b + 4 rotated by 90 degrees
      EXPECT_NEAR(static_cast<double>(t.vx[b + 4] + t.vy[b]), 0, 1e-9) << degree;
      EXPECT_NEAR(static_cast<double>(t.vy[b + 4] - t.vx[b]), 0, 1e-9) << degree;
    }
    for (auto [qx, qy] : {std::pair<long double, long double>{37, 11}, {-500, 260}, {90, 800}}) {
      const PointResult a = t.point(kX0 + qx, kY0 + qy);
      const PointResult b = t.point(kX0 - qy, kY0 + qx);
      EXPECT_NEAR(static_cast<double>(b.dx + a.dy), 0, 1e-9) << degree;
      EXPECT_NEAR(static_cast<double>(b.dy - a.dx), 0, 1e-9) << degree;
    }
  }
}

// The result stage calls the per-point entries from several threads with
// the same tables; every thread must see what one thread alone computes.
TEST(Hausbrandt, ConcurrentCallsMatchSerialOnes) {
  Tables t;
  noisy_fit_data(t, 1000, 21);
  ASSERT_EQ(t.run(Model::conformal, 2), 0);
  auto q = spread_points(3000, 5);
  for (int i = 1; i <= t.n; ++i) q.emplace_back(t.x1[i], t.y1[i]);
  std::vector<PointResult> serial;
  const Tables copy = unregistered_copy(t);
  for (auto [x, y] : q) serial.push_back(copy.point(x, y));
  // Fresh fit so that the index is built while the threads race for it.
  ASSERT_EQ(t.run(Model::conformal, 2), 0);
  std::vector<std::vector<PointResult>> out(6, std::vector<PointResult>(q.size()));
  std::vector<std::thread> threads;
  for (int k = 0; k < 6; ++k)
    threads.emplace_back([&, k] {
      for (size_t j = 0; j < q.size(); ++j) {
        const size_t i = (j + k * 577) % q.size();
        out[k][i] = t.point(q[i].first, q[i].second);
      }
    });
  for (auto& th : threads) th.join();
  for (int k = 0; k < 6; ++k)
    for (size_t i = 0; i < q.size(); ++i) {
      ASSERT_EQ(out[k][i].Xk, serial[i].Xk) << k << " " << i;
      ASSERT_EQ(out[k][i].Yk, serial[i].Yk) << k << " " << i;
    }
}

// A second fit with other data in the same tables must not reuse the index
// built for the first.
TEST(Hausbrandt, NewFitInSameTablesIsNotStale) {
  Tables t;
  noisy_fit_data(t, 400, 30);
  ASSERT_EQ(t.run(Model::conformal, 1), 0);
  for (int i = 1; i <= t.n; ++i) ASSERT_EQ(t.point(t.x1[i], t.y1[i]).dx, t.vx[i]);  // index built
  const long double first_id = t.fit[0];
  const long double old_x = t.x1[7], old_y = t.y1[7];
  // Other primary points and residuals, the same number of rows (so only
  // the fit identifier tells the fits apart).
  Tables other;
  noisy_fit_data(other, 400, 31, 0.5L);
  t.n = 0;
  for (int i = 1; i <= other.n; ++i) t.add(other.x1[i] + 13, other.y1[i] - 7, other.x2[i], other.y2[i]);
  ASSERT_EQ(t.run(Model::conformal, 1), 0);
  EXPECT_NE(t.fit[0], first_id);
  const Tables copy = unregistered_copy(t);
  for (int i = 1; i <= t.n; ++i) {
    const PointResult p = t.point(t.x1[i], t.y1[i]);
    ASSERT_EQ(p.dx, t.vx[i]) << i;
    ASSERT_EQ(p.Yk, t.y2[i]) << i;
  }
  const PointResult a = t.point(old_x, old_y), b = copy.point(old_x, old_y);
  EXPECT_EQ(a.dx, b.dx);
  EXPECT_EQ(a.dy, b.dy);
}

}  // namespace
}  // namespace vexfit_test
