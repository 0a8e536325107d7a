// Simulated control points for the tests of single points.
#pragma once

#include <random>
#include <vector>

#include "fit_tables.h"

namespace vexfit_test {

struct Points {
  std::vector<long double> x1, y1, x2, y2;
  int n() const { return static_cast<int>(x1.size()); }
};

// n points over an 8 x 6 km block, the secondary system a rotation by
// 0.02 rad with the given scale (plus a small bend for the higher degrees),
// with normal noise of sigma metres on both secondary coordinates.
inline Points simulate(int n, unsigned seed, double sigma, bool bend = false,
                long double scale = 1.0003L) {
  std::mt19937_64 rng(seed);
  std::normal_distribution<double> noise(0, sigma);
  Points p;
  for (const auto& [x, y] : vexfit_test::spread_points(n, seed + 1000)) {
    const long double a = x - vexfit_test::kX0, b = y - vexfit_test::kY0;
    p.x1.push_back(x);
    p.y1.push_back(y);
    long double X = 6500000 + scale * (0.9998L * a - 0.019998L * b);
    long double Y = 5600000 + scale * (0.019998L * a + 0.9998L * b);
    if (bend) {
      X += 4e-9L * a * b;
      Y -= 3e-9L * a * a;
    }
    p.x2.push_back(X + noise(rng));
    p.y2.push_back(Y + noise(rng));
  }
  return p;
}

}  // namespace vexfit_test
