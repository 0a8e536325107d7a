// The C entries of the reliability of the control points, the global test
// against an a-priori accuracy, the condition of a fit and its robust fit
// (vexfit2.h), over reliability.h, variance_test.h, condition.h and
// robust_fit.h and the leverage blocks kept in the fit's state.
#include <cmath>
#include <vector>

#include "condition.h"
#include "entry_helpers.h"
#include "export.h"
#include "options.h"
#include "reliability.h"
#include "robust_fit.h"
#include "variance_test.h"
#include "vexfit2.h"

namespace vexfit {
namespace {

bool in_unit(long double v) { return v > 0 && v < 1; }

// T: long double or double; S: vexfit_reliability or vexfit_reliability_d.
template <class T, class S>
vexfit_status reliability_entry(const vexfit_fit* fit, long double alpha, long double power, long double sigma,
                                S* summary, T* redundancy, ptrdiff_t redundancy_stride, T* redundancy_min,
                                ptrdiff_t redundancy_min_stride, T* mdb, ptrdiff_t mdb_stride, T* mdb_x,
                                ptrdiff_t mdb_x_stride, T* mdb_y, ptrdiff_t mdb_y_stride,
                                const vexfit_options* options) {
  if (!has_factor(fit) || !in_unit(alpha) || !in_unit(power) || !valid_sigma(sigma)) return VEXFIT_E_ARGUMENT;
  Options o;
  if (const vexfit_status st = read_options(options, o); st != VEXFIT_OK) return st;
  return guarded([&] {
    const FitState& s = *fit->state;
    const std::vector<PointStatistics>& blocks = s.point_blocks(o.threads);
    const int32_t r = s.redundancy();
    const bool known = sigma > 0;
    const long double sigma0 = known ? sigma : (r > 0 ? std::sqrt(s.sum_of_squares / r) : 0.0L);
    const bool testable = known ? r >= 1 : r - 2 >= 1;
    const long double lambda0 = testable ? noncentrality(alpha, power, known ? 0 : r - 2) : 0;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      const PointReliability p = point_reliability(blocks[i], lambda0, sigma0);
      put(redundancy, redundancy_stride, i, static_cast<T>(p.redundancy));
      put(redundancy_min, redundancy_min_stride, i, static_cast<T>(p.redundancy_min));
      put(mdb, mdb_stride, i, static_cast<T>(p.mdb));
      put(mdb_x, mdb_x_stride, i, static_cast<T>(p.mdb_x));
      put(mdb_y, mdb_y_stride, i, static_cast<T>(p.mdb_y));
    }
    if (summary) *summary = S{static_cast<T>(alpha), static_cast<T>(power), static_cast<T>(sigma0), known,
                              static_cast<T>(lambda0)};
    return VEXFIT_OK;
  });
}

template <class T, class S>
vexfit_status variance_entry(const vexfit_fit* fit, long double sigma, long double alpha, S* test) {
  if (fit == nullptr || !fit->state || !(sigma > 0) || !std::isfinite(sigma) || !in_unit(alpha) || !test)
    return VEXFIT_E_ARGUMENT;
  const FitState& s = *fit->state;
  return guarded([&] {
    const VarianceTest t = variance_test(s.sum_of_squares, s.redundancy(), sigma, alpha);
    *test = S{t.testable, static_cast<T>(t.statistic), static_cast<T>(t.lower), static_cast<T>(t.upper),
              static_cast<T>(t.p_value), t.accepted};
    return VEXFIT_OK;
  });
}

template <class T>
vexfit_status condition_entry(const vexfit_fit* fit, T* condition, int32_t* weakest, T* leverage,
                              const vexfit_options* options) {
  if (!has_factor(fit)) return VEXFIT_E_ARGUMENT;
  Options o;
  if (const vexfit_status st = read_options(options, o); st != VEXFIT_OK) return st;
  return guarded([&] {
    const ConditionReport c = condition_report(*fit->state, o.threads);
    if (condition) *condition = static_cast<T>(c.condition);
    if (weakest) *weakest = c.weakest;
    if (leverage) *leverage = static_cast<T>(c.leverage);
    return VEXFIT_OK;
  });
}

template <class T, class S>
vexfit_status robust_entry(const vexfit_fit* fit, int method, long double sigma, long double alpha, S* summary,
                           T* weight,
                           ptrdiff_t weight_stride, T* vx, ptrdiff_t vx_stride, T* vy, ptrdiff_t vy_stride,
                           T* statistic, ptrdiff_t statistic_stride, int* outlier, ptrdiff_t outlier_stride,
                           const vexfit_options* options) {
  if (!has_factor(fit) || !in_unit(alpha) || !valid_sigma(sigma) ||
      (method != VEXFIT_ROBUST_HUBER && method != VEXFIT_ROBUST_DANISH))
    return VEXFIT_E_ARGUMENT;
  Options o;
  if (const vexfit_status st = read_options(options, o); st != VEXFIT_OK) return st;
  return guarded([&] {
    const RobustResult r = robust_fit(*fit->state, static_cast<RobustMethod>(method), sigma, alpha, o.threads);
    for (std::size_t i = 0; i < r.weight.size(); ++i) {
      put(weight, weight_stride, i, static_cast<T>(r.weight[i]));
      put(vx, vx_stride, i, static_cast<T>(r.vx[i]));
      put(vy, vy_stride, i, static_cast<T>(r.vy[i]));
      put(statistic, statistic_stride, i, static_cast<T>(r.statistic[i]));
      put(outlier, outlier_stride, i, r.outlier[i] ? 1 : 0);
    }
    if (summary)
      *summary = S{static_cast<T>(r.scale), r.iterations, r.converged,           r.inliers,
                   r.redundancy,               r.testable,   static_cast<T>(r.critical_in), static_cast<T>(r.critical_out),
                   r.outliers};
    return VEXFIT_OK;
  });
}

}  // namespace
}  // namespace vexfit

extern "C" {

VEXFIT_API vexfit_status vexfit_point_reliability(const vexfit_fit* fit, long double alpha, long double power,
                                                  long double sigma, vexfit_reliability* summary,
                                                  long double* redundancy, ptrdiff_t redundancy_stride,
                                                  long double* redundancy_min, ptrdiff_t redundancy_min_stride,
                                                  long double* mdb, ptrdiff_t mdb_stride, long double* mdb_x,
                                                  ptrdiff_t mdb_x_stride, long double* mdb_y, ptrdiff_t mdb_y_stride,
                                                  const vexfit_options* options) {
  return vexfit::reliability_entry(fit, alpha, power, sigma, summary, redundancy, redundancy_stride, redundancy_min,
                                   redundancy_min_stride, mdb, mdb_stride, mdb_x, mdb_x_stride, mdb_y, mdb_y_stride,
                                   options);
}

VEXFIT_API vexfit_status vexfit_point_reliability_d(const vexfit_fit* fit, double alpha, double power, double sigma,
                                                    vexfit_reliability_d* summary, double* redundancy,
                                                    ptrdiff_t redundancy_stride, double* redundancy_min,
                                                    ptrdiff_t redundancy_min_stride, double* mdb, ptrdiff_t mdb_stride,
                                                    double* mdb_x, ptrdiff_t mdb_x_stride, double* mdb_y,
                                                    ptrdiff_t mdb_y_stride, const vexfit_options* options) {
  return vexfit::reliability_entry(fit, alpha, power, sigma, summary, redundancy, redundancy_stride, redundancy_min,
                                   redundancy_min_stride, mdb, mdb_stride, mdb_x, mdb_x_stride, mdb_y, mdb_y_stride,
                                   options);
}

VEXFIT_API vexfit_status vexfit_test_variance(const vexfit_fit* fit, long double sigma, long double alpha,
                                              vexfit_variance_test* test) {
  return vexfit::variance_entry<long double>(fit, sigma, alpha, test);
}

VEXFIT_API vexfit_status vexfit_test_variance_d(const vexfit_fit* fit, double sigma, double alpha,
                                                vexfit_variance_test_d* test) {
  return vexfit::variance_entry<double>(fit, sigma, alpha, test);
}

VEXFIT_API vexfit_status vexfit_fit_condition(const vexfit_fit* fit, long double* condition, int32_t* weakest,
                                              long double* leverage, const vexfit_options* options) {
  return vexfit::condition_entry(fit, condition, weakest, leverage, options);
}

VEXFIT_API vexfit_status vexfit_fit_condition_d(const vexfit_fit* fit, double* condition, int32_t* weakest,
                                                double* leverage, const vexfit_options* options) {
  return vexfit::condition_entry(fit, condition, weakest, leverage, options);
}

VEXFIT_API vexfit_status vexfit_robust(const vexfit_fit* fit, int method, long double sigma, long double alpha,
                                       vexfit_robust_summary* summary, long double* weight, ptrdiff_t weight_stride,
                                       long double* vx, ptrdiff_t vx_stride, long double* vy, ptrdiff_t vy_stride,
                                       long double* statistic, ptrdiff_t statistic_stride, int* outlier,
                                       ptrdiff_t outlier_stride, const vexfit_options* options) {
  return vexfit::robust_entry(fit, method, sigma, alpha, summary, weight, weight_stride, vx, vx_stride, vy, vy_stride,
                              statistic, statistic_stride, outlier, outlier_stride, options);
}

VEXFIT_API vexfit_status vexfit_robust_d(const vexfit_fit* fit, int method, double sigma, double alpha,
                                         vexfit_robust_summary_d* summary, double* weight, ptrdiff_t weight_stride,
                                         double* vx, ptrdiff_t vx_stride, double* vy, ptrdiff_t vy_stride,
                                         double* statistic, ptrdiff_t statistic_stride, int* outlier,
                                         ptrdiff_t outlier_stride, const vexfit_options* options) {
  return vexfit::robust_entry(fit, method, sigma, alpha, summary, weight, weight_stride, vx, vx_stride, vy, vy_stride,
                              statistic, statistic_stride, outlier, outlier_stride, options);
}

}  // extern "C"
