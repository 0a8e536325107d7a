// The rank test against the precision of the coordinates, second bound
// (rank_test.h, pivot_change): the first-order change of a pivot that
// moving the points by delta can make, against pivots of design matrices
// built with the points really moved (the fit's own centring, a QR of its
// own), and the systems it tells apart: a block in whole metres with one
// point 44.6 km away is determined, a ring and a line stay defects.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "fit_create.h"
#include "polynomial_model.h"
#include "rank_test.h"
#include "streaming_qr.h"

namespace {

using vexfit::Model;

struct Set {
  std::vector<long double> x1, y1, x2, y2;
  void add(long double a, long double b, long double c, long double d) {
    x1.push_back(a), y1.push_back(b), x2.push_back(c), y2.push_back(d);
  }
};

// 16 points of a 3 km block in whole metres and one 44.6 km away, their
// grid coordinates by a similarity with 1 cm noise.
Set farPoint(unsigned seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(0, 3000);
  std::normal_distribution<double> noise(0, 0.01);
  Set s;
  const long double c = std::cos(0.05L), sn = std::sin(0.05L);
  for (int i = 0; i <= 16; ++i) {
    long double x = u(rng), y = u(rng);
    if (i == 16) x = 1500 + 44600 * 0.6L, y = 1500 + 44600 * 0.8L;
    const long double X = 5747000 + 1.0002L * (c * x - sn * y) + noise(rng);
    const long double Y = 7446000 + 1.0002L * (sn * x + c * y) + noise(rng);
    s.add(std::nearbyint(5700000 + x), std::nearbyint(7400000 + y), X, Y);
  }
  return s;
}

// Twelve points of a circle of 500 m in whole millimetres.
Set ring() {
  Set s;
  for (int k = 0; k < 12; ++k) {
    const long double a = k * 3.14159265358979323846L / 6 + 0.1L;
    s.add(std::nearbyint((5750000 + 500 * std::cos(a)) * 1000) / 1000,
          std::nearbyint((7450000 + 500 * std::sin(a)) * 1000) / 1000, 6500000 + 500 * std::cos(a),
          5600000 + 500 * std::sin(a));
  }
  return s;
}

std::shared_ptr<vexfit::FitState> fitted(const Set& s, int degree, vexfit::RankRule rule) {
  std::shared_ptr<vexfit::FitState> f;
  const auto r = vexfit::create_fit<long double>(Model::polynomial, degree, static_cast<int32_t>(s.x1.size()),
                                                 {s.x1.data()}, {s.y1.data()}, {s.x2.data()}, {s.y2.data()}, 0, f,
                                                 rule);
  EXPECT_TRUE(r.ok());
  return f;
}

// |R_jj| of the design matrix of the points moved by (dx, dy), in the
// centring of the fit.
std::vector<long double> pivots(const vexfit::FitState& f, const std::vector<long double>& dx,
                                const std::vector<long double>& dy) {
  const int32_t h = vexfit::polynomial_terms(f.degree);
  vexfit::StreamingQR qr(h, 0);
  std::vector<long double> row(h);
  for (int32_t i = 1; i <= f.n; ++i) {
    vexfit::polynomial_row(f.degree, (f.x1[i] + dx[i - 1] - f.centring.xo) * f.centring.scale,
                           (f.y1[i] + dy[i - 1] - f.centring.yo) * f.centring.scale, row.data());
    qr.add_row(row.data());
  }
  qr.finish();
  std::vector<long double> p(h);
  for (int32_t j = 0; j < h; ++j) p[j] = qr.pivot(j);
  return p;
}

// Moving every point by at most delta in each axis changes each pivot by
// no more than the bound (first order: delta small), and random moves
// reach a fair part of it.
TEST(PivotChange, BoundsThePivotsOfMovedPoints) {
  const struct {
    const char* name;
    Set set;
    int degree;
  } cases[] = {{"far point", farPoint(1), 4}, {"ring", ring(), 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto f = fitted(c.set, c.degree, vexfit::RankRule::rounding);
    ASSERT_TRUE(f);
    const int32_t h = f->columns;
    const long double delta = 1e-6L;
    const std::vector<long double> zero(static_cast<std::size_t>(f->n), 0.0L);
    const std::vector<long double> base = pivots(*f, zero, zero);
    std::mt19937_64 rng(3);
    std::vector<long double> largest(static_cast<std::size_t>(h), 0.0L);
    for (int trial = 0; trial < 40; ++trial) {
      std::vector<long double> dx(zero), dy(zero);
      for (int32_t i = 0; i < f->n; ++i) dx[i] = rng() % 2 ? delta : -delta, dy[i] = rng() % 2 ? delta : -delta;
      const std::vector<long double> moved = pivots(*f, dx, dy);
      for (int32_t j = 1; j < h; ++j) largest[j] = std::fmax(largest[j], std::fabs(moved[j] - base[j]));
    }
    for (int32_t j = 1; j < h; ++j) {
      const long double bound = vexfit::pivot_change(*f, f->r, h, j, delta);
      EXPECT_LE(largest[j], bound * 1.001L) << "column " << j;
      EXPECT_GE(largest[j], bound * 0.05L) << "column " << j;
    }
  }
}

vexfit_status status(const Set& s, int model, int degree) {
  vexfit_fit* f = nullptr;
  vexfit_defect defect;
  const vexfit_status st =
      vexfit_fit_create(model, degree, static_cast<int32_t>(s.x1.size()), s.x1.data(), sizeof(long double),
                        s.y1.data(), sizeof(long double), s.x2.data(), sizeof(long double), s.y2.data(),
                        sizeof(long double), 0, &f, &defect, nullptr);
  vexfit_fit_destroy(f);
  return st;
}

// The block determines the polynomial of degree 4 by itself; the point far
// away only adds its own two equations.  Ring and line stay defects.
TEST(PivotChange, FarPointIsDeterminedRingAndLineAreNot) {
  for (unsigned seed = 1; seed <= 5; ++seed) {
    const Set s = farPoint(seed);
    EXPECT_EQ(status(s, VEXFIT_POLYNOMIAL, 4), VEXFIT_OK) << seed;
    // The first bound alone refuses it: a pivot below its bound.
    const auto f = fitted(s, 4, vexfit::RankRule::rounding);
    ASSERT_TRUE(f);
    const long double delta = vexfit::coordinate_uncertainty(*f, 0);
    EXPECT_EQ(delta, 0.5L);
    const std::vector<long double> bounds = vexfit::perturbation_bounds(*f, delta);
    int below = 0;
    for (int32_t j = 0; j < f->columns; ++j) below += std::fabs(f->r_at(j, j)) <= bounds[j];
    EXPECT_GT(below, 0) << seed;
  }
  EXPECT_EQ(status(ring(), VEXFIT_POLYNOMIAL, 2), VEXFIT_E_RANK_DEFECT);
  Set line;
  const long double c = std::cos(0.6457718232379019L), sn = std::sin(0.6457718232379019L);
  for (int i = 0; i < 8; ++i)
    line.add(std::nearbyint((5750000 + 200 * i * c) * 1000) / 1000, std::nearbyint((7450000 + 200 * i * sn) * 1000) / 1000,
             1000 + 200.01L * i, 2000 + 0.37L * i * i);
  EXPECT_EQ(status(line, VEXFIT_POLYNOMIAL, 1), VEXFIT_E_RANK_DEFECT);
}

}  // namespace
