#include "results/correction_summary.h"

#include <cmath>
#include <new>
#include <stdexcept>
#include <vector>

#include "fit/library_status.h"

namespace tp {

CorrectionSummary summariseCorrection(const PointTables& t, const FitResult& fit, const PostCorrection* correction) {
  CorrectionSummary s;
  if (!fit.handle) return s;
  const vexfit_correction* other = correction ? correction->transformHandle() : nullptr;
  if (correction) s.kind = correction->usedKind();
  constexpr std::size_t kBlock = 4096;
  std::vector<std::int32_t> rows;
  std::vector<long double> x, y, X, Y, dx, dy;
  long double sum = 0;
  auto flush = [&] {
    const std::size_t n = rows.size();
    if (n == 0) return;
    X.resize(n);
    Y.resize(n);
    dx.resize(n);
    dy.resize(n);
    constexpr std::ptrdiff_t st = sizeof(long double);
    const vexfit_status status =
        other ? vexfit_correction_transform(other, n, x.data(), st, y.data(), st, X.data(), st, Y.data(), st, dx.data(),
                                            st, dy.data(), st, nullptr, 0, 0, nullptr)
              : vexfit_transform(fit.handle.get(), n, x.data(), st, y.data(), st, X.data(), st, Y.data(), st,
                                 dx.data(), st, dy.data(), st, 0, nullptr);
    if (status == VEXFIT_E_NO_MEMORY) throw std::bad_alloc();
    if (status != VEXFIT_OK && status != VEXFIT_E_NOT_FINITE)
      throw std::runtime_error("vexfit_transform: " + libraryStatusText(status));
    for (std::size_t k = 0; k < n; ++k) {
      const long double dr = std::sqrt(dx[k] * dx[k] + dy[k] * dy[k]);
      if (!std::isfinite(dr)) continue;
      sum += dr * dr;
      ++s.points;
      if (dr > s.largest) {
        s.largest = dr;
        s.largestPoint = std::string(t.transform.name[rows[k]].view());
      }
    }
    rows.clear();
    x.clear();
    y.clear();
  };
  for (std::int32_t i = t.controlCount + 1; i <= t.transformCount; ++i) {
    if (t.transform.invalid[i] != 0) continue;
    rows.push_back(i);
    x.push_back(t.transform.x[i]);
    y.push_back(t.transform.y[i]);
    if (rows.size() == kBlock) flush();
  }
  flush();
  if (s.points > 0) s.rms = std::sqrt(sum / s.points);
  return s;
}

}  // namespace tp
