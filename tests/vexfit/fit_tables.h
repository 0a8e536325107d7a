// Tables of the size the program passes, and calls of the four entries.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "vexfit.h"

namespace vexfit_test {

constexpr int32_t kHigh = VEXFIT_TABLE_HIGH;

enum class Model { conformal, isometric, polynomial };

inline int32_t unknowns(Model m, int32_t d) {
  return m == Model::conformal ? 2 * d + 2
         : m == Model::polynomial ? (d + 1) * (d + 2)
                                  : 3;
}
inline int32_t coefficients(Model m, int32_t d) {
  return m == Model::isometric ? 4 : unknowns(m, d);
}

struct PointResult {
  long double X = 0, Y = 0, Xk = 0, Yk = 0, dx = 0, dy = 0;
};

struct Tables {
  explicit Tables(int32_t high = kHigh)
      : x1(high + 1), y1(high + 1), x2(high + 1), y2(high + 1), vx(high + 1),
        vy(high + 1), fit(high + 1), x1h(high), y1h(high), x2h(high),
        y2h(high), vxh(high), vyh(high), fith(high) {}

  std::vector<long double> x1, y1, x2, y2, vx, vy, fit;
  int32_t x1h, y1h, x2h, y2h, vxh, vyh, fith;
  int32_t n = 0;
  Model model = Model::conformal;
  int32_t degree = 1;
  long double scale = 0, xo = 0, yo = 0, Xo = 0, Yo = 0;
  int32_t status = 0;

  // Appends a control point.
  void add(long double a, long double b, long double A, long double B) {
    ++n;
    x1[n] = a;
    y1[n] = b;
    x2[n] = A;
    y2[n] = B;
  }

  // Fit with the program's convention: status set to 0 first; the
  // isometric model is degree -1 for the fit.
  int32_t run(Model m, int32_t d) {
    model = m;
    degree = m == Model::isometric ? 1 : d;
    status = 0;
    const int32_t fd = m == Model::isometric ? -1 : d;
    auto entry = m == Model::polynomial ? vexpoly : vexconf;
    entry(&fd, &n, x1.data(), &x1h, y1.data(), &y1h, x2.data(), &x2h,
          y2.data(), &y2h, vx.data(), &vxh, vy.data(), &vyh, fit.data(), &fith,
          &scale, &xo, &yo, &Xo, &Yo, &status);
    return status;
  }

  PointResult point(long double x, long double y) const {
    PointResult r;
    auto entry = model == Model::polynomial ? vexpolypt : vexconfpt;
    entry(&x, &y, &r.X, &r.Y, &r.Xk, &r.Yk, &n, &degree, &scale, &xo, &yo,
          &Xo, &Yo, x2.data(), &x2h, y2.data(), &y2h, vx.data(), &vxh,
          vy.data(), &vyh, fit.data(), &fith, &r.dx, &r.dy);
    return r;
  }

  int32_t u() const { return unknowns(model, degree); }
  long double coefficient(int32_t k) const {
    return fit[vexfit_position(VEXFIT_COEFFICIENT, u(), k)];
  }
  long double cofactor(int32_t k) const {
    return fit[vexfit_position(VEXFIT_COFACTOR, u(), k)];
  }
  long double sum_of_squares() const {
    return fit[vexfit_position(VEXFIT_SUM_OF_SQUARES, u(), 1)];
  }
};

// Realistic grid magnitudes of the primary system.
constexpr long double kX0 = 5750000.0L, kY0 = 7450000.0L;

// n points spread uniformly over a w x h metre block at (kX0, kY0).
inline std::vector<std::pair<long double, long double>> spread_points(
    int n, unsigned seed, long double w = 8000, long double h = 6000) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> ux(0, 1);
  std::vector<std::pair<long double, long double>> p;
  for (int i = 0; i < n; ++i)
    p.emplace_back(kX0 + w * static_cast<long double>(ux(rng)),
                   kY0 + h * static_cast<long double>(ux(rng)));
  return p;
}

}  // namespace vexfit_test
