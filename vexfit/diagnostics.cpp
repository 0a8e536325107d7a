#include "diagnostics.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <system_error>
#include <thread>
#include <vector>

#include <boost/math/distributions/fisher_f.hpp>

#include "options.h"

namespace vexfit {

namespace {

// w = R^-T a: forward substitution with the transpose of the upper
// triangle R (c x c, row-major).
void solve_rt(int32_t c, const long double* r, const long double* a, long double* w) {
  for (int32_t j = 0; j < c; ++j) {
    long double t = a[j];
    for (int32_t i = 0; i < j; ++i) t -= r[static_cast<std::size_t>(i) * c + j] * w[i];
    w[j] = t / r[static_cast<std::size_t>(j) * c + j];
  }
}

long double dot(const long double* a, const long double* b, int32_t c) {
  long double s = 0;
  for (int32_t k = 0; k < c; ++k) s += a[k] * b[k];
  return s;
}

using Policy = boost::math::policies::policy<boost::math::policies::overflow_error<
    boost::math::policies::ignore_error>>;

}  // namespace

long double critical_value(long double alpha, int32_t df) {
  if (df < 1 || !(alpha > 0 && alpha < 1)) return 0;
  const boost::math::fisher_f_distribution<double, Policy> f(2.0, static_cast<double>(df));
  return boost::math::quantile(boost::math::complement(f, static_cast<double>(alpha)));
}

long double tail_probability(long double t, int32_t df) {
  if (df < 1 || !(t > 0)) return 1;
  if (std::isinf(t)) return 0;
  const boost::math::fisher_f_distribution<double, Policy> f(2.0, static_cast<double>(df));
  return boost::math::cdf(boost::math::complement(f, static_cast<double>(t)));
}

long double largest_eigenvalue(const PointStatistics& p) {
  const long double mean = (p.h11 + p.h22) / 2, half_gap = (p.h11 - p.h22) / 2;
  return mean + std::sqrt(half_gap * half_gap + p.h12 * p.h12);
}

void leave_one_out(PointStatistics& p, long double ex, long double ey) {
  p.leverage = (p.h11 + p.h22) / 2;
  p.loo_x = p.loo_y = p.statistic = 0;
  if (!(largest_eigenvalue(p) < 1 - unit_eigenvalue_margin)) {
    p.verdict = PointVerdict::uncheckable;
    return;
  }
  // (I - H)^-1 e by the adjugate of the 2 x 2 block.
  const long double m11 = 1 - p.h11, m22 = 1 - p.h22, m12 = -p.h12;
  const long double det = m11 * m22 - m12 * m12;
  p.loo_x = (m22 * ex - m12 * ey) / det;
  p.loo_y = (m11 * ey - m12 * ex) / det;
  p.verdict = PointVerdict::no_test;
}

long double deletion_square(const PointStatistics& p, long double ex, long double ey) {
  return std::max(0.0L, ex * p.loo_x + ey * p.loo_y);
}

void test_point(PointStatistics& p, long double ex, long double ey, const DiagnosisSummary& sum,
                long double sum_of_squares) {
  if (p.verdict == PointVerdict::uncheckable) return;
  p.statistic = 0;
  if (!sum.testable) {
    p.verdict = PointVerdict::no_test;
    return;
  }
  const long double q = deletion_square(p, ex, ey);
  const long double rest = sum_of_squares - q;
  if (sum.sigma > 0)
    p.statistic = q / (2 * sum.sigma * sum.sigma);
  else if (rest > 0)
    p.statistic = q / (2 * rest / sum.denominator_df);
  else
    p.statistic = q > 0 ? std::numeric_limits<long double>::infinity() : 0;
  p.verdict = p.statistic > sum.critical ? PointVerdict::suspect : PointVerdict::accepted;
}

DiagnosisSummary test_summary(int32_t redundancy, long double alpha, long double sigma) {
  DiagnosisSummary sum;
  sum.alpha = alpha;
  sum.denominator_df = redundancy - 2;
  if (sigma > 0) {
    sum.sigma = sigma;
    sum.testable = redundancy >= 1 && alpha > 0 && alpha < 1;
    sum.critical = sum.testable ? -std::log(alpha) : 0;
    return sum;
  }
  sum.testable = sum.denominator_df >= 1;
  sum.critical = sum.testable ? critical_value(alpha, sum.denominator_df) : 0;
  return sum;
}

namespace {

// The leverage blocks and leave-one-out residuals of points first..last-1.
void block_points(const FitForDiagnosis& fit, const DesignRows& rows, PointStatistics* out, int32_t first,
                  int32_t last) {
  const int32_t c = fit.columns;
  std::vector<long double> a(2 * static_cast<std::size_t>(c)), w(a.size());
  for (int32_t i = first; i < last; ++i) {
    PointStatistics& p = out[i];
    p = PointStatistics{};
    const int32_t count = rows(i, a.data());
    solve_rt(c, fit.r, a.data(), w.data());
    if (count == 2) {
      solve_rt(c, fit.r, a.data() + c, w.data() + c);
      p.h11 = dot(w.data(), w.data(), c);
      p.h12 = dot(w.data(), w.data() + c, c);
      p.h22 = dot(w.data() + c, w.data() + c, c);
    } else {
      p.h11 = p.h22 = dot(w.data(), w.data(), c);
      p.h12 = 0;
    }
    leave_one_out(p, fit.vx[i], fit.vy[i]);
  }
}

// Points per thread below which one thread does all.
constexpr int32_t points_per_thread = 20000;

}  // namespace

void point_blocks(const FitForDiagnosis& fit, const DesignRows& rows, PointStatistics* out, int32_t threads) {
  // The points are independent: large fits are split over threads (the
  // figures do not depend on the split).
  const int32_t parts = std::clamp<int32_t>(fit.n / points_per_thread, 1, thread_width(threads));
  // An exception of a part (no memory) is kept and thrown here after all
  // parts have ended; it never leaves a thread.
  std::vector<std::exception_ptr> failed(static_cast<std::size_t>(parts));
  auto part = [&](int32_t k) {
    try {
      const int32_t first = static_cast<int32_t>(static_cast<long long>(fit.n) * k / parts);
      const int32_t last = static_cast<int32_t>(static_cast<long long>(fit.n) * (k + 1) / parts);
      block_points(fit, rows, out, first, last);
    } catch (...) {
      failed[static_cast<std::size_t>(k)] = std::current_exception();
    }
  };
  if (parts == 1) {
    part(0);
  } else {
    // A part whose thread cannot be started is done here.
    std::vector<std::thread> workers;
    std::vector<int32_t> here{0};
    for (int32_t k = 1; k < parts; ++k) {
      try {
        workers.emplace_back(part, k);
      } catch (const std::system_error&) {
        here.push_back(k);
      }
    }
    for (int32_t k : here) part(k);
    for (std::thread& t : workers) t.join();
  }
  for (const std::exception_ptr& e : failed)
    if (e) std::rethrow_exception(e);
}

DiagnosisSummary test_points(const FitForDiagnosis& fit, long double alpha, PointStatistics* out, long double sigma) {
  DiagnosisSummary sum = test_summary(fit.redundancy, alpha, sigma);
  long double largest = -1;
  for (int32_t i = 0; i < fit.n; ++i) {
    test_point(out[i], fit.vx[i], fit.vy[i], sum, fit.sum_of_squares);
    if (out[i].verdict == PointVerdict::suspect) {
      ++sum.suspects;
      if (out[i].statistic > largest) {
        largest = out[i].statistic;
        sum.most_significant = i;
      }
    }
  }
  return sum;
}

DiagnosisSummary diagnose(const FitForDiagnosis& fit, const DesignRows& rows, long double alpha,
                          PointStatistics* out, int32_t threads) {
  point_blocks(fit, rows, out, threads);
  return test_points(fit, alpha, out);
}

SnoopResult snoop(int32_t n, const Refit& refit, int32_t max_steps, const SnoopFit* initial) {
  SnoopResult result;
  std::vector<int32_t> active(static_cast<std::size_t>(std::max(n, 0)));
  for (int32_t i = 0; i < n; ++i) active[i] = i;
  SnoopFit current;
  if (initial != nullptr)
    current = *initial;
  else if (!refit(active, current))
    return result;
  result.fitted = true;
  result.m0_initial = current.m0;
  while (current.summary.most_significant >= 0) {
    if (max_steps >= 0 && static_cast<int32_t>(result.steps.size()) >= max_steps) {
      result.stopped_at_limit = true;
      break;
    }
    const int32_t worst = current.summary.most_significant;
    std::vector<int32_t> next;
    next.reserve(active.size() - 1);
    for (std::size_t k = 0; k < active.size(); ++k)
      if (static_cast<int32_t>(k) != worst) next.push_back(active[k]);
    SnoopFit without;
    if (!refit(next, without)) {
      result.stopped_undeterminable = true;
      break;
    }
    result.steps.push_back({active[worst], current.points[worst].statistic, without.m0});
    active = std::move(next);
    current = std::move(without);
  }
  result.remaining = std::move(active);
  return result;
}

}  // namespace vexfit
