#include "collocation.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <system_error>
#include <thread>

#include "options.h"
#include "parallel_tasks.h"

namespace vexfit {

namespace {

// |q_i - q_j|^2 in long double from the double positions (the
// differences are exact).
long double squared_distance(const std::vector<double>& qx, const std::vector<double>& qy,
                             int32_t i, int32_t j) {
  const long double ex = static_cast<long double>(qx[i]) - qx[j];
  const long double ey = static_cast<long double>(qy[i]) - qy[j];
  return ex * ex + ey * ey;
}


}  // namespace

CorrectionFit Collocation::with_model(const ResidualField& field, const CovarianceModel& model,
                                      int32_t threads) {
  CorrectionFit out;
  const int32_t n = field.size();
  if (n < 1) {
    out.defect = CorrectionDefect::too_few_points;
    return out;
  }
  if (n > largest_collocation) {
    out.defect = CorrectionDefect::too_many_points;
    return out;
  }
  const bool valid = std::isfinite(model.c0) && model.c0 >= 0 && std::isfinite(model.length) &&
                     model.length > 0 && std::isfinite(model.noise) &&
                     (model.c0 == 0 || model.noise >= noise_floor * model.c0) &&
                     (model.family == CovarianceFamily::gaussian ||
                      model.family == CovarianceFamily::exponential);
  if (!valid) {
    out.defect = CorrectionDefect::constants;
    return out;
  }
  std::unique_ptr<Collocation> c(new Collocation);
  c->field_ = field;
  c->model_ = model;
  if (!c->build(thread_width(threads))) {
    out.defect = CorrectionDefect::numerical;
    return out;
  }
  out.model = std::move(c);
  return out;
}

CorrectionFit Collocation::fit(const ResidualField& field, int32_t threads) {
  const int32_t n = field.size();
  if (n < 1 || n > largest_collocation) return with_model(field, CovarianceModel{}, 1);
  const int32_t width = thread_width(threads);
  const bool parallel = width > 1;
  const int32_t each = std::max<int32_t>(1, width / 2);
  const EmpiricalCovariance e = empirical_covariance(field);
  // Both families at once, the second on a thread of its own (here when no
  // thread can be had); an exception of the thread is thrown here.
  const CovarianceFamily families[2] = {CovarianceFamily::gaussian, CovarianceFamily::exponential};
  CorrectionFit candidates[2];
  std::exception_ptr failed;
  auto fit_family = [&](int k) {
    const CovarianceModel m = fit_covariance(e, families[k]);
    if (m.has_signal()) candidates[k] = with_model(field, m, each);
  };
  std::thread second;
  try {
    if (parallel) second = std::thread([&] {
      try {
        fit_family(1);
      } catch (...) {
        failed = std::current_exception();
      }
    });
  } catch (const std::system_error&) {
  }
  fit_family(0);
  if (second.joinable())
    second.join();
  else
    fit_family(1);
  if (failed) std::rethrow_exception(failed);
  const auto loo = [](const CorrectionFit& f) {
    return static_cast<const Collocation&>(*f.model).residual_loo_rms();
  };
  CorrectionFit* best = nullptr;
  for (CorrectionFit& c : candidates)
    if (c.ok() && (best == nullptr || loo(c) < loo(*best))) best = &c;
  if (best != nullptr) return std::move(*best);
  return with_model(field, CovarianceModel{}, 1);  // no signal
}

bool Collocation::build(int32_t threads) {
  const int32_t n = field_.size();
  const std::size_t un = static_cast<std::size_t>(n);
  long double sx = 0, sy = 0;
  for (int32_t i = 0; i < n; ++i) {
    sx += field_.px[i];
    sy += field_.py[i];
  }
  cx_ = sx / n;
  cy_ = sy / n;
  qx_.resize(un);
  qy_.resize(un);
  for (int32_t i = 0; i < n; ++i) {
    qx_[i] = static_cast<double>(field_.px[i] - cx_);
    qy_[i] = static_cast<double>(field_.py[i] - cy_);
  }
  ax_.assign(un, 0);
  ay_.assign(un, 0);
  if (!model_.has_signal()) {
    long double s = 0;
    for (int32_t i = 0; i < n; ++i) s += field_.vx[i] * field_.vx[i] + field_.vy[i] * field_.vy[i];
    loo_rms_ = std::sqrt(s / n);
    return true;
  }
  for (int32_t i = 0; i < n; ++i)
    if (!std::isfinite(field_.px[i]) || !std::isfinite(field_.py[i]) ||
        !std::isfinite(field_.vx[i]) || !std::isfinite(field_.vy[i]))
      return false;

  dense::Matrix k(n, n);
  const double noise = static_cast<double>(model_.noise);
  for (int32_t j = 0; j < n; ++j)
    for (int32_t i = j; i < n; ++i)
      k(i, j) = model_.signal(static_cast<double>(std::sqrt(squared_distance(qx_, qy_, i, j)))) +
                (i == j ? noise : 0.0);
  if (!dense::cholesky_lower(k, threads)) return false;
  linv_ = std::move(k);
  if (!dense::invert_lower(linv_, threads)) return false;
  inv_diag_.assign(un, 0);
  for (int32_t i = 0; i < n; ++i) {
    double s = 0;
    for (int32_t r = i; r < n; ++r) s += linv_(r, i) * linv_(r, i);
    inv_diag_[i] = s;
  }

  // x = K^-1 b through L^-1, accumulated in long double.
  std::vector<long double> t(un);
  auto solve = [&](const std::vector<long double>& b, std::vector<long double>& x) {
    for (int32_t r = 0; r < n; ++r) {
      long double s = 0;
      for (int32_t c = 0; c <= r; ++c) s += linv_(r, c) * b[c];
      t[r] = s;
    }
    for (int32_t c = 0; c < n; ++c) {
      long double s = 0;
      const double* col = linv_.column(c);
      for (int32_t r = c; r < n; ++r) s += col[r] * t[r];
      x[c] = s;
    }
  };
  std::vector<long double> rx(field_.vx), ry(field_.vy), dxv(un), dyv(un);
  solve(rx, ax_);
  solve(ry, ay_);
  // Refinement against K in long double: r = v - K a, a += K^-1 r.
  {  // one pass of refinement
    // Each row's sum, rows in parallel (every kernel value twice; the
    // same sums whatever the threads).
    constexpr int32_t rows = 32;  // a task
    run_tasks((n + rows - 1) / rows, threads, [&](int32_t t) {
      for (int32_t i = t * rows; i < std::min(n, (t + 1) * rows); ++i) {
        long double sx = model_.noise * ax_[i], sy = model_.noise * ay_[i];
        for (int32_t j = 0; j < n; ++j) {
          const long double kij = model_.signal(std::sqrt(squared_distance(qx_, qy_, i, j)));
          sx += kij * ax_[j];
          sy += kij * ay_[j];
        }
        rx[i] = field_.vx[i] - sx;
        ry[i] = field_.vy[i] - sy;
      }
    });
    solve(rx, dxv);
    solve(ry, dyv);
    for (int32_t i = 0; i < n; ++i) {
      ax_[i] += dxv[i];
      ay_[i] += dyv[i];
    }
  }
  long double s = 0;
  for (int32_t i = 0; i < n; ++i) {
    const long double ex = ax_[i] / inv_diag_[i], ey = ay_[i] / inv_diag_[i];
    s += ex * ex + ey * ey;
  }
  loo_rms_ = std::sqrt(s / n);
  // L^-1 kept with its rows packed, for the mean errors and the
  // leave-one-out weights.
  rows_.resize(un * (un + 1) / 2);
  for (int32_t r = 0; r < n; ++r)
    for (int32_t i = 0; i <= r; ++i) rows_[static_cast<std::size_t>(r) * (r + 1) / 2 + i] = linv_(r, i);
  linv_ = dense::Matrix();
  plan_.shape = model_.family == CovarianceFamily::gaussian ? KernelShape::gaussian
                                                            : KernelShape::exponential;
  const double length = static_cast<double>(model_.length);
  plan_.s = model_.family == CovarianceFamily::gaussian ? 1 / (length * length) : 1 / length;
  plan_.n = n;
  plan_.px = qx_;
  plan_.py = qy_;
  plan_.wx.resize(un);
  plan_.wy.resize(un);
  for (int32_t i = 0; i < n; ++i) {
    plan_.wx[i] = static_cast<double>(model_.c0 * ax_[i]);
    plan_.wy[i] = static_cast<double>(model_.c0 * ay_[i]);
  }
  return true;
}

void Collocation::correct(std::size_t count, const long double* X, const long double* Y,
                          long double* dx, long double* dy) const {
  constexpr std::size_t chunk = 256;
  double ax[chunk], ay[chunk], sx[chunk], sy[chunk];
  for (std::size_t first = 0; first < count; first += chunk) {
    const std::size_t m = std::min(chunk, count - first);
    for (std::size_t k = 0; k < m; ++k) {
      ax[k] = static_cast<double>(X[first + k] - cx_);
      ay[k] = static_cast<double>(Y[first + k] - cy_);
    }
    if (model_.has_signal()) {
      kernel_sums_any(plan_, m, ax, ay, sx, sy);
    } else {
      std::fill(sx, sx + m, 0.0);
      std::fill(sy, sy + m, 0.0);
    }
    for (std::size_t k = 0; k < m; ++k) {
      const std::size_t i = first + k;
      const bool nan = std::isnan(X[i]) || std::isnan(Y[i]);
      dx[i] = nan ? X[i] + Y[i] : static_cast<long double>(sx[k]);
      dy[i] = nan ? X[i] + Y[i] : static_cast<long double>(sy[k]);
    }
  }
}

void Collocation::mean_error(std::size_t count, const long double* X, const long double* Y,
                             long double* m) const {
  const int32_t n = size();
  if (!model_.has_signal()) {
    for (std::size_t k = 0; k < count; ++k)
      m[k] = std::isnan(X[k]) || std::isnan(Y[k]) ? X[k] + Y[k] : 0.0L;
    return;
  }
  const double c0 = static_cast<double>(model_.c0);
  const QuadraticSums sums = quadratic_sums();
  std::vector<double> work(static_cast<std::size_t>(n) * kQuadraticLanes);
  constexpr std::size_t chunk = 8 * kQuadraticLanes;
  double ax[chunk], ay[chunk], q[chunk];
  for (std::size_t first = 0; first < count; first += chunk) {
    const std::size_t k = std::min(chunk, count - first);
    // Padded with the last point to whole blocks.
    const std::size_t padded = (k + kQuadraticLanes - 1) / kQuadraticLanes * kQuadraticLanes;
    for (std::size_t j = 0; j < padded; ++j) {
      const std::size_t i = first + std::min(j, k - 1);
      ax[j] = static_cast<double>(X[i] - cx_);
      ay[j] = static_cast<double>(Y[i] - cy_);
    }
    sums(plan_, c0, rows_.data(), padded, ax, ay, q, work.data());
    for (std::size_t j = 0; j < k; ++j) {
      const std::size_t i = first + j;
      m[i] = std::isnan(X[i]) || std::isnan(Y[i]) ? X[i] + Y[i]
                                                  : std::sqrt(static_cast<long double>(std::max(c0 - q[j], 0.0)));
    }
  }
}

bool Collocation::leave_one_out(int32_t columns, const long double* y, long double* z) const {
  const int32_t n = size();
  const std::size_t un = static_cast<std::size_t>(n);
  const std::size_t total = un * static_cast<std::size_t>(columns);
  if (n < 2) return false;
  if (!model_.has_signal()) {
    std::fill(z, z + total, 0.0L);
    return true;
  }
  // (K^-1 y) = L^-T (L^-1 y) with the packed rows of L^-1, in double.
  std::vector<double> t(un), u(un);
  for (int32_t c = 0; c < columns; ++c) {
    const long double* yc = y + static_cast<std::size_t>(c) * un;
    const double* row = rows_.data();
    for (int32_t r = 0; r < n; ++r) {
      double sum = 0;
      for (int32_t i = 0; i <= r; ++i) sum += row[i] * static_cast<double>(yc[i]);
      t[r] = sum;
      row += r + 1;
    }
    std::fill(u.begin(), u.end(), 0.0);
    row = rows_.data();
    for (int32_t r = 0; r < n; ++r) {
      const double tr = t[r];
      for (int32_t i = 0; i <= r; ++i) u[i] += row[i] * tr;
      row += r + 1;
    }
    for (int32_t i = 0; i < n; ++i) {
      const std::size_t k = static_cast<std::size_t>(i) + static_cast<std::size_t>(c) * un;
      z[k] = y[k] - static_cast<long double>(u[i]) / inv_diag_[i];
    }
  }
  return true;
}

}  // namespace vexfit
