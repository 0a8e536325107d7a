// The control points' area against a computation of its own: the hull by
// brute force (every pair of points whose line has all points on one
// side), the distance to it by the distance to every edge, and inside by
// the edges' sides; random control points and queries, each query farther
// than 1e-6 m from the boundary of the widened area so that rounding
// cannot decide it (the distance outside the hull within 1e-6 m).
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "points/control_area.h"

namespace tp {
namespace {

struct P {
  long double x, y;
};

long double cross(const P& o, const P& a, const P& b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

long double segmentDistance(const P& a, const P& b, const P& p) {
  const long double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
  long double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
  t = std::fmin(1.0L, std::fmax(0.0L, t));
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// The signed distance to the hull (negative inside), by brute force: the
// hull edges are the pairs with every point on their left.
long double signedDistance(const std::vector<P>& pts, const P& q) {
  std::vector<std::pair<P, P>> edges;
  for (std::size_t i = 0; i < pts.size(); ++i)
    for (std::size_t j = 0; j < pts.size(); ++j) {
      if (i == j) continue;
      bool left = true;
      for (const P& r : pts)
        if (cross(pts[i], pts[j], r) < 0) left = false;
      if (left) edges.emplace_back(pts[i], pts[j]);
    }
  long double d = INFINITY;
  bool inside = !edges.empty();
  for (const auto& [a, b] : edges) {
    d = std::fmin(d, segmentDistance(a, b, q));
    if (cross(a, b, q) < 0) inside = false;
  }
  if (edges.empty())  // one point
    d = std::hypot(q.x - pts[0].x, q.y - pts[0].y);
  return inside ? -d : d;
}

TEST(ControlArea, AgreesWithABruteForceHullAndDistance) {
  std::mt19937_64 rng(20261224);
  std::uniform_real_distribution<double> coordinate(5700000.0, 5702000.0), query(5699000.0, 5703000.0);
  for (int round = 0; round < 40; ++round) {
    const std::size_t n = 1 + rng() % 30;
    std::vector<long double> x(n), y(n);
    std::vector<P> pts(n);
    for (std::size_t i = 0; i < n; ++i) {
      x[i] = coordinate(rng);
      y[i] = round % 5 == 0 ? 5700500.0L : coordinate(rng);  // every fifth set collinear
      pts[i] = {x[i], y[i]};
    }
    const long double margin = round % 3 == 0 ? 0 : 100.0L * (round % 7);
    const ControlArea area(x.data(), y.data(), n, margin);
    for (int k = 0; k < 400; ++k) {
      const P q{query(rng), query(rng)};
      const long double d = signedDistance(pts, q);
      if (std::fabs(d - margin) < 1e-6L || std::fabs(d) < 1e-6L) continue;
      EXPECT_EQ(area.contains(q.x, q.y), d <= margin) << "round " << round << " distance " << static_cast<double>(d);
      EXPECT_NEAR(static_cast<double>(area.distanceOutside(q.x, q.y)), static_cast<double>(std::fmax(d, 0.0L)), 1e-6)
          << "round " << round;
    }
    for (std::size_t i = 0; i < n; ++i) EXPECT_TRUE(area.contains(x[i], y[i])) << "control point " << i;
  }
}

TEST(ControlArea, DegenerateSetsAndTheDefaultMargin) {
  const long double x[] = {0, 10, 5}, y[] = {0, 0, 0};
  const ControlArea segment(x, y, 3, 0.5L);
  EXPECT_EQ(segment.hull().size(), 2u);
  EXPECT_DOUBLE_EQ(static_cast<double>(segment.diameter()), 10.0);
  EXPECT_DOUBLE_EQ(static_cast<double>(defaultControlMargin(segment)), 0.5);
  EXPECT_TRUE(segment.contains(5, 0.49L));
  EXPECT_FALSE(segment.contains(5, 0.51L));
  EXPECT_TRUE(segment.contains(10.3L, 0.3L));
  EXPECT_FALSE(segment.contains(10.4L, 0.4L));  // 0.566 from the end
  const ControlArea one(x, y, 1, 2);
  EXPECT_TRUE(one.contains(1.9L, 0));
  EXPECT_FALSE(one.contains(1.5L, 1.5L));
  const ControlArea none(x, y, 0, 1e9L);
  EXPECT_TRUE(none.empty());
  EXPECT_FALSE(none.contains(0, 0));
  const long double nx[] = {NAN, 1}, ny[] = {0, 1};
  const ControlArea skipsNan(nx, ny, 2, 0);
  EXPECT_EQ(skipsNan.hull().size(), 1u);
  EXPECT_FALSE(segment.contains(NAN, 0));
  EXPECT_EQ(segment.distanceOutside(5, 0), 0.0L);
  EXPECT_TRUE(std::isinf(none.distanceOutside(0, 0)));
}

}  // namespace
}  // namespace tp
