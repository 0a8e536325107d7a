#include "apply/ogr/survey_axes.h"

#include <cmath>
#include <vector>

namespace tp {

int SurveyAxesTransformation::Transform(int nCount, double* x, double* y, double*, double*, int* pabSuccess) {
  if (nCount <= 0) return TRUE;
  const auto n = static_cast<std::size_t>(nCount);
  constexpr std::size_t kStep = 256;
  long double north[kStep], east[kStep], X[kStep], Y[kStep];
  bool any = false;
  for (std::size_t s = 0; s < n; s += kStep) {
    const std::size_t m = std::min(kStep, n - s);
    for (std::size_t i = 0; i < m; ++i) {
      north[i] = y[s + i];
      east[i] = x[s + i];
    }
    try {
      t_.transform(m, north, east, X, Y, nullptr, nullptr, hausbrandt_);
    } catch (...) {
      if (failure_) failure_->keep(std::current_exception());
      if (pabSuccess)
        for (std::size_t i = 0; i < n; ++i) pabSuccess[i] = FALSE;
      return FALSE;
    }
    for (std::size_t i = 0; i < m; ++i) {
      const double gx = static_cast<double>(Y[i]), gy = static_cast<double>(X[i]);
      const bool ok = std::isfinite(gx) && std::isfinite(gy) && std::isfinite(x[s + i]) && std::isfinite(y[s + i]);
      if (ok) {
        x[s + i] = gx;
        y[s + i] = gy;
        any = true;
      }
      if (pabSuccess) pabSuccess[s + i] = ok ? TRUE : FALSE;
    }
  }
  if (vertices_) vertices_->fetch_add(n, std::memory_order_relaxed);
  return any ? TRUE : FALSE;
}

}  // namespace tp
