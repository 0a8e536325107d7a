#include "results/post_correction.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <new>
#include <system_error>
#include <thread>

#include "results/point_results_writer.h"
#include "text/field_formats.h"

namespace tp {

struct PostCorrection::Handle {
  vexfit_correction* c = nullptr;
  ~Handle() { vexfit_correction_destroy(c); }
};

namespace {

constexpr std::int32_t kKinds[] = {VEXFIT_CORRECTION_NONE, VEXFIT_CORRECTION_HAUSBRANDT,
                                   VEXFIT_CORRECTION_COLLOCATION, VEXFIT_CORRECTION_TPS};

// Why the library could not fit or cross-validate a correction (UTF-8).
std::string reason(vexfit_status s, std::int32_t kind) {
  switch (static_cast<int>(s)) {
    case VEXFIT_E_TOO_MANY_POINTS:
      return "ponad " + integer(kind == VEXFIT_CORRECTION_TPS ? 3000 : 5000) + " punktów dostosowania";
    case VEXFIT_E_CORRECTION_UNDETERMINED:
      return kind == VEXFIT_CORRECTION_TPS
                 ? "wymaga co najmniej 4 punktów dostosowania nie leżących na jednej prostej"
                 : "punkty dostosowania nie wyznaczają jej";
    case VEXFIT_E_NOT_FINITE: return "odchyłki punktów dostosowania nie są liczbami skończonymi";
    default: return vexfit_status_message(s);
  }
}

void throwOnMemory(vexfit_status s) {
  if (s == VEXFIT_E_NO_MEMORY) throw std::bad_alloc();
}

// Runs f(0) .. f(count - 1), each on a thread of its own where one can be
// had (here otherwise; all here when serial); the first exception of any
// is thrown here after all have ended.
template <class F>
void inParallel(int count, bool serial, F f) {
  std::vector<std::exception_ptr> failed(static_cast<std::size_t>(count));
  auto guarded = [&](int k) {
    try {
      f(k);
    } catch (...) {
      failed[static_cast<std::size_t>(k)] = std::current_exception();
    }
  };
  std::vector<std::thread> workers;
  std::vector<int> here;
  for (int k = 1; k < count; ++k) {
    try {
      if (serial) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      workers.emplace_back(guarded, k);
    } catch (const std::system_error&) {
      here.push_back(k);
    }
  }
  if (count > 0) guarded(0);
  for (int k : here) guarded(k);
  for (std::thread& w : workers) w.join();
  for (const std::exception_ptr& e : failed)
    if (e) std::rethrow_exception(e);
}

}  // namespace

PostCorrection::~PostCorrection() = default;

const vexfit_correction* PostCorrection::transformHandle() const {
  return used_ == VEXFIT_CORRECTION_HAUSBRANDT ? nullptr : usedHandle();
}

const vexfit_correction* PostCorrection::usedHandle() const {
  for (std::size_t k = 0; k < figures_.size(); ++k)
    if (figures_[k].kind == used_) return handles_[k]->c;
  return nullptr;
}

PostCorrection::PostCorrection(const CorrectionRequest& request, const FitResult& fit, const PointTables& tables,
                               const ControlPointSet& set, int threads)
    : request_(request) {
  const std::int32_t n = tables.controlCount;
  for (std::int32_t kind : kKinds) {
    CorrectionFigure f;
    f.kind = kind;
    f.params.size = sizeof f.params;
    figures_.push_back(f);
    handles_.push_back(std::make_unique<Handle>());
  }
  // Fitted at once: the dense corrections on threads of their own.
  // --threads 1: every fit on this thread (collocation's two families too).
  const bool serial = threads == 1;
  vexfit_options options = VEXFIT_OPTIONS_INIT;
  options.threads = serial ? 1 : 0;
  std::vector<vexfit_status> created(figures_.size(), VEXFIT_OK);
  inParallel(static_cast<int>(figures_.size()), serial, [&](int k) {
    created[k] = vexfit_correction_create(fit.handle.get(), figures_[k].kind, &handles_[k]->c, &options);
  });
  for (std::size_t k = 0; k < figures_.size(); ++k) {
    CorrectionFigure& f = figures_[k];
    throwOnMemory(created[k]);
    f.fitted = created[k] == VEXFIT_OK;
    if (!f.fitted) {
      f.why = reason(created[k], f.kind);
      continue;
    }
    throwOnMemory(vexfit_correction_params_of(handles_[k]->c, &f.params));
    if (n > kLargestComparison) {
      f.why = "ponad " + integer(kLargestComparison) + " punktów dostosowania: porównania nie obliczono";
      continue;
    }
    const vexfit_status s = vexfit_correction_cross_validate(handles_[k]->c, &f.looRms, &f.looPoints, nullptr, 0,
                                                             nullptr, 0, nullptr, 0);
    throwOnMemory(s);
    f.validated = s == VEXFIT_OK;
    if (!f.validated) f.why = "bez któregoś punktu dostosowania transformacja nie byłaby wyznaczalna";
  }

  // The check points: the candidates switched off.
  std::vector<long double> cx1, cy1, cx2, cy2;
  for (std::size_t k = 0; k < set.size(); ++k)
    if (set.off(k)) {
      const ControlCandidate& c = set.candidates()[k];
      cx1.push_back(c.x1);
      cy1.push_back(c.y1);
      cx2.push_back(c.x2);
      cy2.push_back(c.y2);
    }
  if (!cx1.empty()) {
    const std::size_t m = cx1.size();
    std::vector<long double> X(m), Y(m);
    constexpr std::ptrdiff_t L = sizeof(long double);
    for (std::size_t k = 0; k < figures_.size(); ++k) {
      CorrectionFigure& f = figures_[k];
      if (!f.fitted) continue;
      const vexfit_status s = vexfit_correction_transform(handles_[k]->c, m, cx1.data(), L, cy1.data(), L, X.data(),
                                                          L, Y.data(), L, nullptr, 0, nullptr, 0, nullptr, 0,
                                                          VEXFIT_ADD_CORRECTION, nullptr);
      throwOnMemory(s);
      if (s != VEXFIT_OK) continue;
      long double sum = 0;
      for (std::size_t i = 0; i < m; ++i) {
        const long double ex = cx2[i] - X[i], ey = cy2[i] - Y[i];
        sum += ex * ex + ey * ey;
      }
      f.checkPoints = static_cast<std::int32_t>(m);
      f.checkRms = std::sqrt(sum / static_cast<long double>(m));
    }
  }

  // The correction to use.
  const auto labelOf = [](std::int32_t kind) { return correctionLabel(kind); };
  if (request.choice == CorrectionChoice::Automatic) {
    const CorrectionFigure* best = nullptr;
    // Ties (within 1e-9 relative: the same figure rounded along another
    // path) go to the simpler correction.
    for (const CorrectionFigure& f : figures_)
      if (f.validated && (best == nullptr || f.looRms < best->looRms * (1 - 1e-9L))) best = &f;
    if (best != nullptr) {
      used_ = best->kind;
      automatic_ = true;
    } else {
      used_ = VEXFIT_CORRECTION_HAUSBRANDT;
      warnings_.push_back("Porównania korekt nie obliczono (" + figures_[1].why +
                          "): użyto korekty Hausbrandta.");
    }
  } else {
    used_ = correctionKind(request.choice);
    for (const CorrectionFigure& f : figures_)
      if (f.kind == used_ && !f.fitted) {
        warnings_.push_back("Korekty " + labelOf(used_) + " nie wyznaczono (" + f.why +
                            "): użyto korekty Hausbrandta.");
        used_ = VEXFIT_CORRECTION_HAUSBRANDT;
        break;
      }
  }

  // Collocation's mean errors of the transformed points, rows n+1..N.
  if (used_ != VEXFIT_CORRECTION_COLLOCATION || tables.transformCount <= n) return;
  const vexfit_correction* c = usedHandle();
  const std::int32_t rows = tables.transformCount - n;
  points_.resize(static_cast<std::size_t>(rows));
  const int parts = std::max(1, std::min(resultThreads(threads, rows), rows / 256 + 1));
  inParallel(parts, serial, [&](int part) {
    const std::int32_t first = n + 1 + static_cast<std::int32_t>(static_cast<long long>(rows) * part / parts);
    const std::int32_t last = n + static_cast<std::int32_t>(static_cast<long long>(rows) * (part + 1) / parts);
    constexpr std::int32_t chunk = 256;
    constexpr std::ptrdiff_t L = sizeof(long double);
    long double X[chunk], Y[chunk], dx[chunk], dy[chunk], me[chunk];
    for (std::int32_t a = first; a <= last; a += chunk) {
      const std::int32_t count = std::min(chunk, last - a + 1);
      const vexfit_status s = vexfit_correction_transform(c, static_cast<std::size_t>(count), &tables.transform.x[a],
                                                          L, &tables.transform.y[a], L, X, L, Y, L, dx, L, dy, L, me,
                                                          L, VEXFIT_ADD_CORRECTION, nullptr);
      if (s == VEXFIT_E_NO_MEMORY) throw std::bad_alloc();
      for (std::int32_t j = 0; j < count; ++j) {
        CorrectedPoint& p = points_[static_cast<std::size_t>(a + j - n - 1)];
        if (tables.transform.invalid[a + j] != 0) {
          const long double none = std::numeric_limits<long double>::quiet_NaN();
          p = {none, none, none, none, none, none};
          continue;
        }
        p = {X[j], Y[j], dx[j], dy[j], std::sqrt(dx[j] * dx[j] + dy[j] * dy[j]), std::sqrt(2.0L) * me[j]};
      }
    }
  });
}

}  // namespace tp
