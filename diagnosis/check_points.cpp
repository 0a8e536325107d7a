#include "diagnosis/check_points.h"

#include <cmath>
#include <exception>
#include <new>
#include <system_error>
#include <thread>

#include "diagnosis/analysis_decimals.h"
#include "results/point_entry.h"
#include "vexfit2.h"

namespace tp {

namespace {

struct Transformed {
  long double X = 0, Y = 0, dx = 0, dy = 0;
};

void check(vexfit_status s) {
  if (s == VEXFIT_E_NO_MEMORY) throw std::bad_alloc();
}

// The discrepancy of candidate k from the point's transformation.
void discrepancy(CheckPoint& c, const Transformed& t) {
  const long double Xk = t.X + t.dx, Yk = t.Y + t.dy;
  c.dX = c.x2 - Xk;
  c.dY = c.y2 - Yk;
  c.d = std::sqrt(c.dX * c.dX + c.dY * c.dY);
}

// Near a rounding boundary with the decimals of the results or with those
// of the analysis (at least 4, analysis_decimals.h), which print the same
// figures.
bool nearBoundary(long double v, int decimals, long double margin) {
  return nearRoundingBoundary(v, decimals, margin) || nearRoundingBoundary(v, analysisDecimals(decimals), margin);
}

// The points first..last-1: the batch with the correction's sums in double
// (within 1e-9 m of the single point's figures, vexfit2.h), and each point
// whose dX, dY or d lies near a rounding boundary of its printed text once
// more alone, as the results stage does with its fields
// (results/point_entry.h), so that every printed figure is the single
// point's.
void measure(const vexfit_fit* fit, const std::vector<ControlCandidate>& candidates,
             const std::vector<std::size_t>& which, std::vector<CheckPoint>& points, std::size_t first,
             std::size_t last, int decimals) {
  if (first >= last) return;
  const std::size_t count = last - first;
  std::vector<long double> x(count), y(count);
  std::vector<Transformed> t(count);
  for (std::size_t k = 0; k < count; ++k) {
    x[k] = candidates[which[first + k]].x1;
    y[k] = candidates[which[first + k]].y1;
  }
  constexpr std::ptrdiff_t in = sizeof(long double), out = sizeof(Transformed);
  check(vexfit_transform(fit, count, x.data(), in, y.data(), in, &t[0].X, out, &t[0].Y, out, &t[0].dx, out, &t[0].dy,
                         out, VEXFIT_FAST_CORRECTION, nullptr));
  constexpr long double margin = 1.5e-9L;
  for (std::size_t k = 0; k < count; ++k) {
    CheckPoint& c = points[first + k];
    discrepancy(c, t[k]);
    if (std::isfinite(c.d) && !nearBoundary(c.dX, decimals, margin) && !nearBoundary(c.dY, decimals, margin) &&
        !nearBoundary(c.d, decimals, margin))
      continue;
    Transformed one;
    check(vexfit_transform(fit, 1, &x[k], 0, &y[k], 0, &one.X, 0, &one.Y, 0, &one.dx, 0, &one.dy, 0, 0, nullptr));
    discrepancy(c, one);
  }
}

// Points per thread below which a thread of its own costs more than it
// saves (each point's correction sums over every control point).
constexpr std::size_t kPointsPerThread = 64;

}  // namespace

CheckPoints measureCheckPoints(const ControlPointSet& set, const FitResult& fit, int decimals, int threads) {
  CheckPoints cps;
  cps.notInPrimary = set.excludedWithoutPartner();
  cps.invalid = set.excludedInvalid();
  cps.notFound = set.excludedNotFound();
  const std::vector<ControlCandidate>& candidates = set.candidates();
  std::vector<std::size_t> which;
  for (std::size_t k = 0; k < candidates.size(); ++k)
    if (set.off(k)) {
      which.push_back(k);
      cps.points.push_back({candidates[k].name, candidates[k].x2, candidates[k].y2});
    }
  if (which.empty() || !fit.handle) return cps;

  const vexfit_fit* h = fit.handle.get();
  const std::size_t count = which.size();
  std::size_t parts = threads > 0 ? static_cast<std::size_t>(threads) : std::thread::hardware_concurrency();
  parts = std::max<std::size_t>(1, std::min(parts, count / kPointsPerThread));
  std::vector<std::exception_ptr> failed(parts);
  auto part = [&](std::size_t p) {
    try {
      measure(h, candidates, which, cps.points, count * p / parts, count * (p + 1) / parts, decimals);
    } catch (...) {
      failed[p] = std::current_exception();
    }
  };
  // A part whose thread cannot be started is measured here.
  std::vector<std::thread> workers;
  std::vector<std::size_t> here{0};
  for (std::size_t p = 1; p < parts; ++p) {
    try {
      workers.emplace_back(part, p);
    } catch (const std::system_error&) {
      here.push_back(p);
    }
  }
  for (std::size_t p : here) part(p);
  for (std::thread& w : workers) w.join();
  for (const std::exception_ptr& e : failed)
    if (e) std::rethrow_exception(e);

  cps.measured = static_cast<std::int32_t>(count);
  auto rms = [&cps] {
    long double sx = 0, sy = 0;
    for (const CheckPoint& c : cps.points) {
      sx += c.dX * c.dX;
      sy += c.dY * c.dY;
    }
    cps.mX = std::sqrt(sx / cps.measured);
    cps.mY = std::sqrt(sy / cps.measured);
    cps.m = std::sqrt(cps.mX * cps.mX + cps.mY * cps.mY);
  };
  rms();
  // The root mean squares from the batch's figures lie within 1e-9 m of
  // those of the single points; near a rounding boundary every point is
  // taken alone.
  constexpr long double margin = 1.5e-9L;
  if (nearBoundary(cps.mX, decimals, margin) || nearBoundary(cps.mY, decimals, margin) ||
      nearBoundary(cps.m, decimals, margin)) {
    for (std::size_t k = 0; k < count; ++k) {
      const ControlCandidate& c = candidates[which[k]];
      Transformed one;
      check(vexfit_transform(h, 1, &c.x1, 0, &c.y1, 0, &one.X, 0, &one.Y, 0, &one.dx, 0, &one.dy, 0, 0, nullptr));
      discrepancy(cps.points[k], one);
    }
    rms();
  }
  return cps;
}

}  // namespace tp
