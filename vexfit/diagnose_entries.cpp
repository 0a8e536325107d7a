// The C entries of the tests of single control points (vexfit2.h) over the
// statistics of diagnostics.h and the state behind a handle.  The leverage
// blocks of a fit are computed once and kept in its state
// (FitState::point_blocks), so that vexfit_diagnose at any level and
// vexfit_snoop after it do not compute them again.  Snooping deletes each
// removed point from the fit of the linear models (snooping.h) and fits
// the isometric model, which is not linear, to the remaining points again.
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "diagnostics.h"
#include "entry_helpers.h"
#include "export.h"
#include "fit_create.h"
#include "fit_handle.h"
#include "options.h"
#include "snooping.h"
#include "vexfit2.h"


namespace vexfit {
namespace {

// T: long double or double; S: vexfit_diagnosis or vexfit_diagnosis_d.
template <class T, class S>
vexfit_status diagnose_entry(const vexfit_fit* fit, long double alpha, long double sigma, S* summary, T* leverage,
                             ptrdiff_t leverage_stride, T* loo_x, ptrdiff_t loo_x_stride, T* loo_y,
                             ptrdiff_t loo_y_stride, T* statistic, ptrdiff_t statistic_stride, int* verdict,
                             ptrdiff_t verdict_stride, const vexfit_options* options) {
  if (!has_factor(fit) || !valid_alpha(alpha) || !valid_sigma(sigma)) return VEXFIT_E_ARGUMENT;
  Options o;
  if (const vexfit_status st = read_options(options, o); st != VEXFIT_OK) return st;
  return guarded([&] {
    const FitState& s = *fit->state;
    const std::vector<PointStatistics>& blocks = s.point_blocks(o.threads);
    // The tests point by point from the kept blocks, without a copy of them.
    DiagnosisSummary sum = test_summary(s.redundancy(), alpha, sigma);
    long double largest = -1;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      PointStatistics p = blocks[i];
      test_point(p, s.vx[i + 1], s.vy[i + 1], sum, s.sum_of_squares);
      if (p.verdict == PointVerdict::suspect) {
        ++sum.suspects;
        if (p.statistic > largest) {
          largest = p.statistic;
          sum.most_significant = static_cast<int32_t>(i);
        }
      }
      put(leverage, leverage_stride, i, static_cast<T>(p.leverage));
      put(loo_x, loo_x_stride, i, static_cast<T>(p.loo_x));
      put(loo_y, loo_y_stride, i, static_cast<T>(p.loo_y));
      put(statistic, statistic_stride, i, static_cast<T>(p.statistic));
      put(verdict, verdict_stride, i, static_cast<int>(p.verdict));
    }
    if (summary)
      *summary = S{static_cast<T>(sum.alpha), static_cast<T>(sum.critical), sum.denominator_df, sum.testable,
                   sum.suspects, sum.most_significant};
    return VEXFIT_OK;
  });
}

template <class T>
vexfit_status snoop_entry(const vexfit_fit* fit, long double alpha, long double sigma, long double precision,
                          int32_t max_steps,
                          int32_t* removed, T* statistic, T* m0_after, int32_t* steps, int* stop,
                          const vexfit_options* options) {
  if (!has_factor(fit) || !valid_alpha(alpha) || !valid_sigma(sigma) || !(precision >= 0)) return VEXFIT_E_ARGUMENT;
  Options o;
  if (const vexfit_status st = read_options(options, o); st != VEXFIT_OK) return st;
  return guarded([&] {
    const FitState& s = *fit->state;
    const SnoopResult res =
        s.model != Model::isometric
            ? snoop_by_deletion(s, s.point_blocks(o.threads), alpha, precision, max_steps, o.threads, sigma)
            : snoop_by_refits(s, alpha, precision, max_steps, o.threads, sigma);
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
  return vexfit::diagnose_entry(fit, alpha, 0, summary, leverage, leverage_stride, loo_x, loo_x_stride, loo_y,
                                loo_y_stride, statistic, statistic_stride, verdict, verdict_stride, options);
}

VEXFIT_API vexfit_status vexfit_diagnose_d(const vexfit_fit* fit, double alpha, vexfit_diagnosis_d* summary,
                                           double* leverage, ptrdiff_t leverage_stride, double* loo_x,
                                           ptrdiff_t loo_x_stride, double* loo_y, ptrdiff_t loo_y_stride,
                                           double* statistic, ptrdiff_t statistic_stride, int* verdict,
                                           ptrdiff_t verdict_stride, const vexfit_options* options) {
  return vexfit::diagnose_entry(fit, alpha, 0, summary, leverage, leverage_stride, loo_x, loo_x_stride, loo_y,
                                loo_y_stride, statistic, statistic_stride, verdict, verdict_stride, options);
}

VEXFIT_API vexfit_status vexfit_snoop(const vexfit_fit* fit, long double alpha, long double precision,
                                      int32_t max_steps, int32_t* removed, long double* statistic,
                                      long double* m0_after, int32_t* steps, int* stop,
                                      const vexfit_options* options) {
  return vexfit::snoop_entry(fit, alpha, 0, precision, max_steps, removed, statistic, m0_after, steps, stop, options);
}

VEXFIT_API vexfit_status vexfit_snoop_d(const vexfit_fit* fit, double alpha, double precision, int32_t max_steps,
                                        int32_t* removed, double* statistic, double* m0_after, int32_t* steps,
                                        int* stop, const vexfit_options* options) {
  return vexfit::snoop_entry(fit, alpha, 0, precision, max_steps, removed, statistic, m0_after, steps, stop, options);
}

VEXFIT_API vexfit_status vexfit_diagnose_sigma(const vexfit_fit* fit, long double alpha, long double sigma,
                                               vexfit_diagnosis* summary, long double* leverage,
                                               ptrdiff_t leverage_stride, long double* loo_x, ptrdiff_t loo_x_stride,
                                               long double* loo_y, ptrdiff_t loo_y_stride, long double* statistic,
                                               ptrdiff_t statistic_stride, int* verdict, ptrdiff_t verdict_stride,
                                               const vexfit_options* options) {
  return vexfit::diagnose_entry(fit, alpha, sigma, summary, leverage, leverage_stride, loo_x, loo_x_stride, loo_y,
                                loo_y_stride, statistic, statistic_stride, verdict, verdict_stride, options);
}

VEXFIT_API vexfit_status vexfit_diagnose_sigma_d(const vexfit_fit* fit, double alpha, double sigma,
                                                 vexfit_diagnosis_d* summary, double* leverage,
                                                 ptrdiff_t leverage_stride, double* loo_x, ptrdiff_t loo_x_stride,
                                                 double* loo_y, ptrdiff_t loo_y_stride, double* statistic,
                                                 ptrdiff_t statistic_stride, int* verdict, ptrdiff_t verdict_stride,
                                                 const vexfit_options* options) {
  return vexfit::diagnose_entry(fit, alpha, sigma, summary, leverage, leverage_stride, loo_x, loo_x_stride, loo_y,
                                loo_y_stride, statistic, statistic_stride, verdict, verdict_stride, options);
}

VEXFIT_API vexfit_status vexfit_snoop_sigma(const vexfit_fit* fit, long double alpha, long double sigma,
                                            long double precision, int32_t max_steps, int32_t* removed,
                                            long double* statistic, long double* m0_after, int32_t* steps, int* stop,
                                            const vexfit_options* options) {
  return vexfit::snoop_entry(fit, alpha, sigma, precision, max_steps, removed, statistic, m0_after, steps, stop,
                             options);
}

VEXFIT_API vexfit_status vexfit_snoop_sigma_d(const vexfit_fit* fit, double alpha, double sigma, double precision,
                                              int32_t max_steps, int32_t* removed, double* statistic,
                                              double* m0_after, int32_t* steps, int* stop,
                                              const vexfit_options* options) {
  return vexfit::snoop_entry(fit, alpha, sigma, precision, max_steps, removed, statistic, m0_after, steps, stop,
                             options);
}

}  // extern "C"
