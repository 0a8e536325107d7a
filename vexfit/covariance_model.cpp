#include "covariance_model.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <boost/math/tools/minima.hpp>

namespace vexfit {

namespace {

long double shape(CovarianceFamily family, long double t) {
  return family == CovarianceFamily::gaussian ? std::exp(-t * t) : std::exp(-t);
}

// Weighted sum of squares of the fit at length L, with its best C0.
struct AtLength {
  long double c0 = 0, misfit = 0;
};

AtLength fit_at(const EmpiricalCovariance& e, CovarianceFamily family, long double length) {
  long double sff = 0, scf = 0;
  for (const CovarianceBin& b : e.bins) {
    const long double f = shape(family, b.distance / length), w = static_cast<long double>(b.pairs);
    sff += w * f * f;
    scf += w * b.value * f;
  }
  AtLength r;
  r.c0 = sff > 0 ? std::clamp(scf / sff, 0.0L, e.c00) : 0;
  for (const CovarianceBin& b : e.bins) {
    const long double d = b.value - r.c0 * shape(family, b.distance / length);
    r.misfit += static_cast<long double>(b.pairs) * d * d;
  }
  return r;
}

}  // namespace

long double CovarianceModel::signal(long double d) const {
  return c0 * shape(family, d / length);
}

double CovarianceModel::signal(double d) const {
  const double t = d / static_cast<double>(length);
  return static_cast<double>(c0) * (family == CovarianceFamily::gaussian ? std::exp(-t * t)
                                                                          : std::exp(-t));
}

EmpiricalCovariance empirical_covariance(const ResidualField& f) {
  EmpiricalCovariance e;
  const int32_t n = f.size();
  if (n == 0) return e;
  long double sum = 0;
  for (int32_t i = 0; i < n; ++i) sum += f.vx[i] * f.vx[i] + f.vy[i] * f.vy[i];
  e.c00 = sum / (2.0L * n);
  const auto [xmin, xmax] = std::minmax_element(f.px.begin(), f.px.end());
  const auto [ymin, ymax] = std::minmax_element(f.py.begin(), f.py.end());
  e.range = std::hypot(*xmax - *xmin, *ymax - *ymin) / 2;
  if (!(e.range > 0) || !std::isfinite(e.range)) return e;

  auto squared = [&](int32_t i, int32_t j) {
    const long double ex = f.px[i] - f.px[j], ey = f.py[i] - f.py[j];
    return ex * ex + ey * ey;
  };
  const long double range2 = e.range * e.range;
  int64_t in_range = 0;
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = i + 1; j < n; ++j) in_range += squared(i, j) <= range2 ? 1 : 0;
  const int32_t count = std::clamp<int32_t>(
      static_cast<int32_t>(std::lround(std::sqrt(static_cast<double>(in_range)) / 2)), 5, 30);
  e.width = e.range / count;
  std::vector<long double> sd(static_cast<std::size_t>(count), 0), sc(sd);
  std::vector<int64_t> pairs(static_cast<std::size_t>(count), 0);
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = i + 1; j < n; ++j) {
      const long double d2 = squared(i, j);
      if (!(d2 <= range2)) continue;
      const long double d = std::sqrt(d2);
      const std::size_t b = std::min<std::size_t>(static_cast<std::size_t>(d / e.width),
                                                   static_cast<std::size_t>(count - 1));
      sd[b] += d;
      sc[b] += (f.vx[i] * f.vx[j] + f.vy[i] * f.vy[j]) / 2;
      ++pairs[b];
    }
  for (std::size_t b = 0; b < sd.size(); ++b)
    if (pairs[b] >= 3) {
      const long double p = static_cast<long double>(pairs[b]);
      e.bins.push_back({sd[b] / p, sc[b] / p, pairs[b]});
    }
  return e;
}

CovarianceModel fit_covariance(const EmpiricalCovariance& e, CovarianceFamily family,
                               long double* misfit) {
  CovarianceModel m;
  m.family = family;
  if (misfit) *misfit = 0;
  if (e.bins.empty() || !(e.width > 0)) return m;
  // log L on a grid, then Brent's method around the best grid value.
  constexpr int grid = 64;
  const long double lo = std::log(e.width / 4), hi = std::log(8 * e.range);
  auto misfit_at = [&](long double u) { return fit_at(e, family, std::exp(u)).misfit; };
  int best = 0;
  long double best_value = misfit_at(lo);
  for (int k = 1; k < grid; ++k) {
    const long double v = misfit_at(lo + (hi - lo) * k / (grid - 1));
    if (v < best_value) {
      best_value = v;
      best = k;
    }
  }
  const long double step = (hi - lo) / (grid - 1);
  const long double a = lo + step * std::max(best - 1, 0), b = lo + step * std::min(best + 1, grid - 1);
  const std::pair<long double, long double> found =
      boost::math::tools::brent_find_minima(misfit_at, a, b, 40);
  long double u = lo + step * best;
  if (found.second < best_value) u = found.first;
  m.length = std::exp(u);
  const AtLength r = fit_at(e, family, m.length);
  if (misfit) *misfit = r.misfit;
  m.c0 = r.c0;
  m.noise = m.c0 > 0 ? std::max(e.c00 - m.c0, noise_floor * m.c0) : 0;
  return m;
}

}  // namespace vexfit
