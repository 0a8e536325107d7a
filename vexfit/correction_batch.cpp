#include "correction_batch.h"

#include <algorithm>
#include <cmath>

#include "hausbrandt.h"

namespace vexfit {

namespace {

constexpr double kU = 0x1p-53;
constexpr double kU80 = 0x1p-64;
constexpr double kLargest = 1e60;  // beyond this the products d_a^2 d_b^2 may overflow
constexpr std::size_t kChunk = 256;  // points per kernel call (a multiple of kSumsLanes)

}  // namespace

CorrectionBasis make_correction_basis(const ControlResiduals& cr) {
  CorrectionBasis b;
  if (cr.n < 1) return b;
  long double lox = INFINITY, hix = -INFINITY, loy = INFINITY, hiy = -INFINITY;
  for (int32_t i = 1; i <= cr.n; ++i) {
    const long double px = cr.x2[i] - cr.vx[i], py = cr.y2[i] - cr.vy[i];
    if (!std::isfinite(px) || !std::isfinite(py) || !std::isfinite(cr.vx[i]) || !std::isfinite(cr.vy[i]))
      return b;
    lox = std::min(lox, px);
    hix = std::max(hix, px);
    loy = std::min(loy, py);
    hiy = std::max(hiy, py);
  }
  b.cx = lox + (hix - lox) / 2;
  b.cy = loy + (hiy - loy) / 2;
  SumsPlan& p = b.plan;
  p.n = cr.n;
  p.px.resize(cr.n);
  p.py.resize(cr.n);
  p.vx.resize(cr.n);
  p.vy.resize(cr.n);
  double vxlo = INFINITY, vxhi = -INFINITY, vylo = INFINITY, vyhi = -INFINITY;
  for (int32_t i = 1; i <= cr.n; ++i) {
    const std::size_t k = static_cast<std::size_t>(i - 1);
    p.px[k] = static_cast<double>((cr.x2[i] - cr.vx[i]) - b.cx);
    p.py[k] = static_cast<double>((cr.y2[i] - cr.vy[i]) - b.cy);
    p.vx[k] = static_cast<double>(cr.vx[i]);
    p.vy[k] = static_cast<double>(cr.vy[i]);
    b.pmax = std::max({b.pmax, std::fabs(p.px[k]), std::fabs(p.py[k])});
    b.vmax = std::max({b.vmax, std::fabs(p.vx[k]), std::fabs(p.vy[k])});
    vxlo = std::min(vxlo, p.vx[k]);
    vxhi = std::max(vxhi, p.vx[k]);
    vylo = std::min(vylo, p.vy[k]);
    vyhi = std::max(vyhi, p.vy[k]);
  }
  // The range of the double residuals plus their rounding.
  b.vrange = std::max(vxhi - vxlo, vyhi - vylo) * (1 + 4 * kU) + 2 * kU * b.vmax;
  b.usable = b.pmax < kLargest && b.vmax < kLargest;
  return b;
}

double correction_error_bound(const CorrectionBasis& b, double ax, double ay, double d2min) {
  if (!(d2min > 0) || !std::isfinite(d2min)) return INFINITY;
  const double a = std::max(std::fabs(ax), std::fabs(ay));
  const double e = 1.01 * kU * (a + b.pmax);
  // d_min itself is computed: within a relative 2e-4 when t <= 1e-4.
  const double t = (e / std::sqrt(d2min)) * 1.001 + kU;
  if (!(t <= 1e-4)) return INFINITY;
  const double rho = 2.8285 * t + 2 * t * t + 3 * kU;
  const double eps = rho / (1 - rho) + 4 * kU;
  const double n = b.plan.n;
  const double fast = eps / (1 - eps) * b.vrange + (2 * n + 4) * kU * b.vmax;
  const double rho80 = 8 * kU80;
  const double eps80 = rho80 / (1 - rho80) + 4 * kU80;
  const double exact = eps80 / (1 - eps80) * b.vrange + (2 * n + 4) * kU80 * b.vmax;
  return 1.25 * (fast + exact);
}

BatchCounts correct_batch(const ControlResiduals& cr, const ControlIndex& index, std::size_t count,
                          const long double* X, const long double* Y, long double* dx,
                          long double* dy, SumsKernel kernel) {
  BatchCounts counts;
  const CorrectionBasis& b = index.basis();
  alignas(64) double ax[kChunk], ay[kChunk], sw[kChunk], swx[kChunk], swy[kChunk], d2[kChunk];
  std::size_t rows[kChunk];
  for (std::size_t first = 0; first < count; first += kChunk) {
    const std::size_t last = std::min(count, first + kChunk);
    std::size_t m = 0;  // points for the kernel
    for (std::size_t k = first; k < last; ++k) {
      if (std::isnan(X[k]) || std::isnan(Y[k])) {
        hausbrandt(cr, &index, X[k], Y[k], dx[k], dy[k]);
        ++counts.fallback;
        continue;
      }
      if (index.coincident(cr, X[k], Y[k], dx[k], dy[k])) {
        ++counts.exact;
        continue;
      }
      const long double cx = X[k] - b.cx, cy = Y[k] - b.cy;
      if (kernel == nullptr || !b.usable || !(std::fabs(cx) < kLargest && std::fabs(cy) < kLargest)) {
        hausbrandt(cr, &index, X[k], Y[k], dx[k], dy[k]);
        ++counts.fallback;
        continue;
      }
      ax[m] = static_cast<double>(cx);
      ay[m] = static_cast<double>(cy);
      rows[m++] = k;
    }
    if (m == 0) continue;
    const std::size_t padded = (m + kSumsLanes - 1) / kSumsLanes * kSumsLanes;
    for (std::size_t j = m; j < padded; ++j) {  // copies of a real point: no zero distance
      ax[j] = ax[0];
      ay[j] = ay[0];
    }
    kernel(b.plan, padded, ax, ay, sw, swx, swy, d2);
    for (std::size_t j = 0; j < m; ++j) {
      const std::size_t k = rows[j];
      const bool sums_ok = sw[j] > 0 && std::isfinite(sw[j]) && std::isfinite(swx[j]) && std::isfinite(swy[j]);
      if (sums_ok && correction_error_bound(b, ax[j], ay[j], d2[j]) <= kBatchTolerance) {
        dx[k] = static_cast<long double>(swx[j]) / sw[j];
        dy[k] = static_cast<long double>(swy[j]) / sw[j];
        ++counts.fast;
      } else {
        hausbrandt(cr, &index, X[k], Y[k], dx[k], dy[k]);
        ++counts.fallback;
      }
    }
  }
  return counts;
}

}  // namespace vexfit
