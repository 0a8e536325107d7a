// Simulated control and check points of an old network brought into a
// new grid, for the comparison of the corrections (correction_table.cpp)
// and the test of the choice by leave-one-out
// (tests/vexfit/correction_choice_test.cpp).
//
// One realisation: 440 points uniform over a 5 x 5 km block, the first 40
// control points, the other 400 independent check points.  Secondary
// coordinates: a similarity transformation of the primary ones (rotation
// 0.01 rad, scale 1.00002, grid offsets of the zone) plus a distortion
// field (each coordinate a Gaussian random field of the case's amplitude
// and correlation length, covariance a^2 exp(-(d / L)^2)) plus white noise
// of 0.03 m per coordinate on every point; with `blunder`, one control
// point 0.5 m off in addition.  Deterministic for a seed (std::mt19937_64
// and the Box-Muller pairs of std::normal_distribution as libstdc++
// implements them).
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <vector>


namespace corrections_bench {

struct Case {
  const char* name;     // as the table shows it
  double amplitude;     // of the distortion, metres per coordinate (0: none)
  double length;        // its correlation length, metres
  bool blunder;         // one control point 0.5 m off
};

// The four cases of the comparison.
inline const Case kCases[] = {
    {"correlated distortion 0.15 m, 1.5 km", 0.15, 1500, false},
    {"weakly correlated", 0.05, 400, false},
    {"white noise only", 0.0, 1, false},
    {"correlated + one 0.5 m blunder", 0.15, 1500, true},
};

constexpr int kControl = 40, kCheck = 400;
constexpr double kSide = 5000, kNoise = 0.03, kBlunder = 0.5;

struct Network {
  // Points 0..kControl-1 are control points, the rest check points.
  std::vector<long double> x1, y1, x2, y2;
};

inline Network simulate(const Case& c, std::uint64_t seed) {
  const int n = kControl + kCheck;
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(0, kSide);
  std::normal_distribution<double> normal(0, 1);
  std::vector<double> a(n), b(n);
  for (int i = 0; i < n; ++i) {
    a[i] = u(rng);
    b[i] = u(rng);
  }
  std::vector<double> fx(n, 0), fy(n, 0);
  if (c.amplitude > 0) {
    // The field at the points: L g, L L^T the covariance (Cholesky, row
    // by row, lower triangle in k[i * n + j]).
    std::vector<double> k(static_cast<std::size_t>(n) * n, 0.0);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j) {
        const double d = std::hypot(a[i] - a[j], b[i] - b[j]) / c.length;
        double s = c.amplitude * c.amplitude * std::exp(-d * d) + (i == j ? 1e-10 : 0.0);
        for (int l = 0; l < j; ++l) s -= k[i * n + l] * k[j * n + l];
        if (i == j) {
          if (!(s > 0)) throw std::runtime_error("covariance not definite");
          k[i * n + i] = std::sqrt(s);
        } else {
          k[i * n + j] = s / k[j * n + j];
        }
      }
    std::vector<double> gx(n), gy(n);
    for (int i = 0; i < n; ++i) gx[i] = normal(rng);
    for (int i = 0; i < n; ++i) gy[i] = normal(rng);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j) {
        fx[i] += k[i * n + j] * gx[j];
        fy[i] += k[i * n + j] * gy[j];
      }
  }
  Network net;
  const long double ca = std::cos(0.01L) * 1.00002L, sa = std::sin(0.01L) * 1.00002L;
  for (int i = 0; i < n; ++i) {
    const long double x = 1000 + static_cast<long double>(a[i]), y = 1000 + static_cast<long double>(b[i]);
    net.x1.push_back(x);
    net.y1.push_back(y);
    net.x2.push_back(5750000.0L + ca * x - sa * y + fx[i] + kNoise * normal(rng));
    net.y2.push_back(7450000.0L + sa * x + ca * y + fy[i] + kNoise * normal(rng));
  }
  if (c.blunder) {
    const double t = 2 * M_PI * std::uniform_real_distribution<double>(0, 1)(rng);
    net.x2[0] += kBlunder * std::cos(t);
    net.y2[0] += kBlunder * std::sin(t);
  }
  return net;
}

// The seed of realisation r of case k.
inline std::uint64_t seed_of(int k, int r) { return 1000003ull * (k + 1) + 7919ull * r; }

}  // namespace corrections_bench
