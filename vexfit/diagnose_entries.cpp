// The C entries of the tests of single control points (vexfit2.h) over the
// statistics of diagnostics.h and the state behind a handle.
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "diagnostics.h"
#include "export.h"
#include "fit_create.h"
#include "fit_handle.h"
#include "options.h"
#include "vexfit2.h"


namespace vexfit {
namespace {

template <class T>
void put(T* p, std::ptrdiff_t stride, std::size_t i, T v) {
  if (p != nullptr)
    std::memcpy(reinterpret_cast<unsigned char*>(p) + static_cast<std::ptrdiff_t>(i) * stride, &v, sizeof v);
}

SnoopFit diagnose_state(const FitState& s, long double alpha, int32_t threads) {
  SnoopFit f;
  const FitForDiagnosis in{s.columns, s.r.data(), s.n, s.redundancy(), s.sum_of_squares,
                           s.vx + 1, s.vy + 1};
  f.points.resize(static_cast<std::size_t>(s.n));
  f.summary = diagnose(
      in, [&](int32_t i, long double* rows) { return design_rows(s, s.x1[i + 1], s.y1[i + 1], rows); },
      alpha, f.points.data(), threads);
  const int32_t r = s.redundancy();
  f.m0 = r > 0 ? std::sqrt(s.sum_of_squares / r) : 0.0L;
  return f;
}

bool valid_alpha(long double alpha) { return alpha > 0 && alpha < 1; }

// A handle the statistics can use: one with the R factor of its fit (a
// restored handle has none).
bool has_factor(const vexfit_fit* fit) { return fit != nullptr && fit->state && fit->state->columns > 0; }

template <class F>
vexfit_status guarded(F f) noexcept {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    return VEXFIT_E_NO_MEMORY;
  } catch (...) {
    return VEXFIT_E_INTERNAL;
  }
}

// T: long double or double; S: vexfit_diagnosis or vexfit_diagnosis_d.
template <class T, class S>
vexfit_status diagnose_entry(const vexfit_fit* fit, long double alpha, S* summary, T* leverage,
                             ptrdiff_t leverage_stride, T* loo_x, ptrdiff_t loo_x_stride, T* loo_y,
                             ptrdiff_t loo_y_stride, T* statistic, ptrdiff_t statistic_stride, int* verdict,
                             ptrdiff_t verdict_stride, const vexfit_options* options) {
  if (!has_factor(fit) || !valid_alpha(alpha)) return VEXFIT_E_ARGUMENT;
  Options o;
  if (const vexfit_status st = read_options(options, o); st != VEXFIT_OK) return st;
  return guarded([&] {
    const SnoopFit f = diagnose_state(*fit->state, alpha, o.threads);
    for (std::size_t i = 0; i < f.points.size(); ++i) {
      const PointStatistics& p = f.points[i];
      put(leverage, leverage_stride, i, static_cast<T>(p.leverage));
      put(loo_x, loo_x_stride, i, static_cast<T>(p.loo_x));
      put(loo_y, loo_y_stride, i, static_cast<T>(p.loo_y));
      put(statistic, statistic_stride, i, static_cast<T>(p.statistic));
      put(verdict, verdict_stride, i, static_cast<int>(p.verdict));
    }
    if (summary)
      *summary = S{static_cast<T>(f.summary.alpha), static_cast<T>(f.summary.critical), f.summary.denominator_df,
                   f.summary.testable, f.summary.suspects, f.summary.most_significant};
    return VEXFIT_OK;
  });
}

template <class T>
vexfit_status snoop_entry(const vexfit_fit* fit, long double alpha, long double precision, int32_t max_steps,
                          int32_t* removed, T* statistic, T* m0_after, int32_t* steps, int* stop,
                          const vexfit_options* options) {
  if (!has_factor(fit) || !valid_alpha(alpha) || !(precision >= 0)) return VEXFIT_E_ARGUMENT;
  Options o;
  if (const vexfit_status st = read_options(options, o); st != VEXFIT_OK) return st;
  return guarded([&] {
    const FitState& s = *fit->state;
    const SnoopFit initial = diagnose_state(s, alpha, o.threads);
    std::vector<long double> x1, y1, x2, y2;
    const auto refit = [&](const std::vector<int32_t>& active, SnoopFit& out) {
      x1.clear(), y1.clear(), x2.clear(), y2.clear();
      for (int32_t i : active) {
        x1.push_back(s.x1[i + 1]);
        y1.push_back(s.y1[i + 1]);
        x2.push_back(s.x2[i + 1]);
        y2.push_back(s.y2[i + 1]);
      }
      std::shared_ptr<FitState> next;
      const FitOutcome r = create_fit<long double>(s.model, s.degree, static_cast<int32_t>(active.size()),
                                                   {x1.data()}, {y1.data()}, {x2.data()}, {y2.data()},
                                                   precision, next, RankRule::precision, o.threads);
      if (!r.ok()) {
        if (r.status == VEXFIT_E_NO_MEMORY) throw std::bad_alloc();
        return false;
      }
      out = diagnose_state(*next, alpha, o.threads);
      return true;
    };
    const SnoopResult res = snoop(s.n, refit, max_steps, &initial);
    for (std::size_t k = 0; k < res.steps.size(); ++k) {
      put(removed, static_cast<ptrdiff_t>(sizeof(int32_t)), k, res.steps[k].removed);
      put(statistic, static_cast<ptrdiff_t>(sizeof(T)), k, static_cast<T>(res.steps[k].statistic));
      put(m0_after, static_cast<ptrdiff_t>(sizeof(T)), k, static_cast<T>(res.steps[k].m0_after));
    }
    if (steps) *steps = static_cast<int32_t>(res.steps.size());
    if (stop)
      *stop = res.stopped_undeterminable ? VEXFIT_SNOOP_UNDETERMINED
              : res.stopped_at_limit     ? VEXFIT_SNOOP_LIMIT
                                         : VEXFIT_SNOOP_CLEAN;
    return VEXFIT_OK;
  });
}

}  // namespace
}  // namespace vexfit

extern "C" {

VEXFIT_API vexfit_status vexfit_diagnose(const vexfit_fit* fit, long double alpha, vexfit_diagnosis* summary,
                                         long double* leverage, ptrdiff_t leverage_stride, long double* loo_x,
                                         ptrdiff_t loo_x_stride, long double* loo_y, ptrdiff_t loo_y_stride,
                                         long double* statistic, ptrdiff_t statistic_stride, int* verdict,
                                         ptrdiff_t verdict_stride, const vexfit_options* options) {
  return vexfit::diagnose_entry(fit, alpha, summary, leverage, leverage_stride, loo_x, loo_x_stride, loo_y,
                                loo_y_stride, statistic, statistic_stride, verdict, verdict_stride, options);
}

VEXFIT_API vexfit_status vexfit_diagnose_d(const vexfit_fit* fit, double alpha, vexfit_diagnosis_d* summary,
                                           double* leverage, ptrdiff_t leverage_stride, double* loo_x,
                                           ptrdiff_t loo_x_stride, double* loo_y, ptrdiff_t loo_y_stride,
                                           double* statistic, ptrdiff_t statistic_stride, int* verdict,
                                           ptrdiff_t verdict_stride, const vexfit_options* options) {
  return vexfit::diagnose_entry(fit, alpha, summary, leverage, leverage_stride, loo_x, loo_x_stride, loo_y,
                                loo_y_stride, statistic, statistic_stride, verdict, verdict_stride, options);
}

VEXFIT_API vexfit_status vexfit_snoop(const vexfit_fit* fit, long double alpha, long double precision,
                                      int32_t max_steps, int32_t* removed, long double* statistic,
                                      long double* m0_after, int32_t* steps, int* stop,
                                      const vexfit_options* options) {
  return vexfit::snoop_entry(fit, alpha, precision, max_steps, removed, statistic, m0_after, steps, stop, options);
}

VEXFIT_API vexfit_status vexfit_snoop_d(const vexfit_fit* fit, double alpha, double precision, int32_t max_steps,
                                        int32_t* removed, double* statistic, double* m0_after, int32_t* steps,
                                        int* stop, const vexfit_options* options) {
  return vexfit::snoop_entry(fit, alpha, precision, max_steps, removed, statistic, m0_after, steps, stop, options);
}

}  // extern "C"
