#include "condition.h"

#include <cmath>
#include <limits>

#include "diagnostics.h"

namespace vexfit {

long double triangle_condition(const std::vector<long double>& r, int32_t c) {
  if (c <= 0) return 0;
  // Columns of R as contiguous vectors.
  std::vector<long double> a(static_cast<std::size_t>(c) * c);
  for (int32_t i = 0; i < c; ++i)
    for (int32_t j = 0; j < c; ++j) a[static_cast<std::size_t>(j) * c + i] = r[static_cast<std::size_t>(i) * c + j];
  const auto col = [&](int32_t j) { return a.data() + static_cast<std::size_t>(j) * c; };
  for (int sweep = 0; sweep < 60; ++sweep) {
    bool rotated = false;
    for (int32_t p = 0; p < c - 1; ++p)
      for (int32_t q = p + 1; q < c; ++q) {
        long double alpha = 0, beta = 0, gamma = 0;
        const long double *ap = col(p), *aq = col(q);
        for (int32_t k = 0; k < c; ++k) alpha += ap[k] * ap[k], beta += aq[k] * aq[k], gamma += ap[k] * aq[k];
        if (!(std::fabs(gamma) > 1e-18L * std::sqrt(alpha * beta))) continue;
        rotated = true;
        const long double zeta = (beta - alpha) / (2 * gamma);
        const long double t = (zeta >= 0 ? 1 : -1) / (std::fabs(zeta) + std::sqrt(1 + zeta * zeta));
        const long double cs = 1 / std::sqrt(1 + t * t), sn = cs * t;
        long double *wp = col(p), *wq = col(q);
        for (int32_t k = 0; k < c; ++k) {
          const long double u = wp[k], v = wq[k];
          wp[k] = cs * u - sn * v;
          wq[k] = sn * u + cs * v;
        }
      }
    if (!rotated) break;
  }
  long double largest = 0, smallest = std::numeric_limits<long double>::infinity();
  for (int32_t j = 0; j < c; ++j) {
    long double s = 0;
    for (int32_t k = 0; k < c; ++k) s += col(j)[k] * col(j)[k];
    s = std::sqrt(s);
    largest = std::fmax(largest, s);
    smallest = std::fmin(smallest, s);
  }
  return smallest > 0 ? largest / smallest : std::numeric_limits<long double>::infinity();
}

ConditionReport condition_report(const FitState& s, int32_t threads) {
  ConditionReport out;
  out.condition = triangle_condition(s.r, s.columns);
  const std::vector<PointStatistics>& blocks = s.point_blocks(threads);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const long double l = largest_eigenvalue(blocks[i]);
    if (out.weakest < 0 || l > out.leverage) out.weakest = static_cast<int32_t>(i), out.leverage = l;
  }
  return out;
}

}  // namespace vexfit
