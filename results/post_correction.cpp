#include "results/post_correction.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <thread>

#include "results/parallel_parts.h"

namespace tp {

namespace {

// Collocation's correction and its mean error at the points (x[i], y[i]),
// i < count (long double columns `stride` bytes apart; invalid[i] != 0, when
// given, marks a row with an invalid text, which gets NaN), in parts on
// threads (one when threads is 1, else up to `threads` or every hardware
// thread for 0): each mean error costs n^2 / 2 multiply-adds.
void meanErrorsOf(const vexfit_correction* c, std::size_t count, const long double* x, const long double* y,
                  std::ptrdiff_t stride, const std::uint8_t* invalid, CorrectedPoint* out, int threads) {
  if (count == 0) return;
  int t = threads > 0 ? threads : static_cast<int>(std::thread::hardware_concurrency());
  t = std::max(t, 1);
  const int parts = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(t), (count + 63) / 64));
  const auto at = [stride](const long double* base, std::size_t i) {
    return reinterpret_cast<const long double*>(reinterpret_cast<const char*>(base) + static_cast<std::ptrdiff_t>(i) * stride);
  };
  runParts(parts, threads == 1, [&](int part) {
    std::int32_t first, last;
    partRows(0, static_cast<std::int32_t>(count) - 1, part, parts, first, last);
    constexpr std::int32_t chunk = 256;
    constexpr std::ptrdiff_t L = sizeof(long double);
    long double X[chunk], Y[chunk], dx[chunk], dy[chunk], me[chunk];
    for (std::int32_t a = first; a <= last; a += chunk) {
      const std::int32_t m = std::min(chunk, last - a + 1);
      const vexfit_status s = vexfit_correction_transform(c, static_cast<std::size_t>(m), at(x, static_cast<std::size_t>(a)),
                                                          stride, at(y, static_cast<std::size_t>(a)), stride, X, L, Y, L,
                                                          dx, L, dy, L, me, L, VEXFIT_ADD_CORRECTION, nullptr);
      if (s == VEXFIT_E_NO_MEMORY) throw std::bad_alloc();
      for (std::int32_t j = 0; j < m; ++j) {
        CorrectedPoint& p = out[a + j];
        if (invalid != nullptr && invalid[a + j] != 0) {
          const long double none = std::numeric_limits<long double>::quiet_NaN();
          p = {none, none, none, none, none, none};
          continue;
        }
        p = {X[j], Y[j], dx[j], dy[j], std::sqrt(dx[j] * dx[j] + dy[j] * dy[j]), std::sqrt(2.0L) * me[j]};
      }
    }
  });
}

}  // namespace

PostCorrection::~PostCorrection() = default;

const vexfit_correction* PostCorrection::transformHandle() const {
  return used_ == VEXFIT_CORRECTION_HAUSBRANDT ? nullptr : usedHandle();
}

const vexfit_correction* PostCorrection::usedHandle() const { return comparison_->handle(used_); }

PostCorrection::PostCorrection(const CorrectionRequest& request, const FitResult& fit, const PointTables& tables,
                               const ControlPointSet& set, int threads)
    : request_(request) {
  const std::int32_t n = tables.controlCount;
  const bool serial = threads == 1;
  // The one asked for beside the two that cost O(n^2), or every one.
  all_ = request.choice == CorrectionChoice::Automatic || request.compareAll;
  std::vector<std::int32_t> kinds{VEXFIT_CORRECTION_NONE, VEXFIT_CORRECTION_HAUSBRANDT};
  if (all_) {
    kinds.assign(std::begin(kCorrectionKinds), std::end(kCorrectionKinds));
  } else if (const std::int32_t k = correctionKind(request.choice);
             k != VEXFIT_CORRECTION_NONE && k != VEXFIT_CORRECTION_HAUSBRANDT) {
    kinds.push_back(k);
  }
  comparison_ = std::make_unique<CorrectionComparison>(fit.handle.get(), set, kinds, serial);

  // The correction to use.
  if (request.choice == CorrectionChoice::Automatic) {
    const std::int32_t best = comparison_->smallestLoo();
    if (best >= 0) {
      used_ = best;
      automatic_ = true;
    } else {
      used_ = VEXFIT_CORRECTION_HAUSBRANDT;
      warnings_.push_back("Porównania korekt nie obliczono (" + comparison_->figure(VEXFIT_CORRECTION_HAUSBRANDT).why +
                          "): użyto korekty Hausbrandta.");
    }
  } else {
    used_ = correctionKind(request.choice);
    if (const CorrectionFigure& f = comparison_->figure(used_); !f.fitted) {
      warnings_.push_back("Korekty " + correctionLabel(used_) + " nie wyznaczono (" + f.why +
                          "): użyto korekty Hausbrandta.");
      used_ = VEXFIT_CORRECTION_HAUSBRANDT;
    }
  }
  if (used_ != VEXFIT_CORRECTION_COLLOCATION) return;

  // Collocation's mean errors: the control points at their model
  // positions and the check points; the other points only for the file.
  const vexfit_correction* c = usedHandle();
  constexpr std::ptrdiff_t L = sizeof(long double);
  controls_.resize(static_cast<std::size_t>(n));
  meanErrorsOf(c, controls_.size(), &tables.transform.x[1], &tables.transform.y[1], L, nullptr, controls_.data(),
               threads);
  const std::vector<ComparisonCheckPoint>& cp = comparison_->checkPoints();
  if (!cp.empty()) {
    std::vector<CorrectedPoint> corrected(cp.size());
    constexpr std::ptrdiff_t S = sizeof(ComparisonCheckPoint);
    meanErrorsOf(c, cp.size(), &cp[0].x1, &cp[0].y1, S, nullptr, corrected.data(), threads);
    for (std::size_t k = 0; k < cp.size(); ++k) {
      const CorrectedPoint& p = corrected[k];
      checks_.push_back({set.candidates()[cp[k].candidate].name, p, std::hypot(cp[k].x2 - p.Xk, cp[k].y2 - p.Yk)});
    }
  }
  if (request.meanErrorFile && tables.transformCount > n) {
    points_.resize(static_cast<std::size_t>(tables.transformCount - n));
    meanErrorsOf(c, points_.size(), &tables.transform.x[n + 1], &tables.transform.y[n + 1], L,
                 &tables.transform.invalid[n + 1], points_.data(), threads);
  }
}

}  // namespace tp
