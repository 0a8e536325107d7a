#include "thin_plate_spline.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <boost/math/tools/minima.hpp>

#include "options.h"
#include "parallel_tasks.h"

namespace vexfit {

namespace {

// phi(r) = r^2 log r from r^2 (0 at r = 0).
double phi_of_squared(double r2) { return r2 > 0 ? 0.5 * r2 * std::log(r2) : 0.0; }
long double phi_of_squared(long double r2) { return r2 > 0 ? 0.5L * r2 * std::log(r2) : 0.0L; }

// The smoothing range relative to the largest eigenvalue, and the grid.
constexpr long double rho_low = 1e-9L, rho_high = 1e5L;
constexpr int rho_grid = 100;

}  // namespace

CorrectionFit ThinPlateSpline::fit(const ResidualField& field, int32_t threads) {
  CorrectionFit out;
  std::unique_ptr<ThinPlateSpline> t(new ThinPlateSpline);
  t->field_ = field;
  if (!t->prepare(true, out.defect, thread_width(threads))) return out;
  const long double dmax = t->eigen_.back();
  const long double lo = std::log(rho_low * dmax), hi = std::log(rho_high * dmax);
  auto gcv_at = [&](long double u) { return t->gcv(std::exp(u)); };
  int best = 0;
  long double best_value = gcv_at(lo);
  for (int k = 1; k < rho_grid; ++k) {
    const long double v = gcv_at(lo + (hi - lo) * k / (rho_grid - 1));
    if (v < best_value) {
      best_value = v;
      best = k;
    }
  }
  const long double step = (hi - lo) / (rho_grid - 1);
  const long double a = lo + step * std::max(best - 1, 0);
  const long double b = lo + step * std::min(best + 1, rho_grid - 1);
  const std::pair<long double, long double> found =
      boost::math::tools::brent_find_minima(gcv_at, a, b, 40);
  long double u = lo + step * best;
  if (found.second < best_value) u = found.first;
  if (!t->solve(std::exp(u), thread_width(threads))) {
    out.defect = CorrectionDefect::numerical;
    return out;
  }
  out.model = std::move(t);
  return out;
}

CorrectionFit ThinPlateSpline::with_smoothing(const ResidualField& field, long double rho, int32_t threads) {
  CorrectionFit out;
  if (!(rho > 0) || !std::isfinite(rho)) {
    out.defect = CorrectionDefect::constants;
    return out;
  }
  std::unique_ptr<ThinPlateSpline> t(new ThinPlateSpline);
  t->field_ = field;
  if (!t->prepare(false, out.defect, thread_width(threads))) return out;
  if (!t->solve(rho, thread_width(threads))) {
    out.defect = CorrectionDefect::numerical;
    return out;
  }
  out.model = std::move(t);
  return out;
}

void ThinPlateSpline::apply_q(long double* x, bool transpose) const {
  const std::size_t n = static_cast<std::size_t>(field_.size());
  // Q = H0 H1 H2: Q^T x applies H0 first, Q x applies H2 first.
  for (int s = 0; s < 3; ++s) {
    const int k = transpose ? s : 2 - s;
    const long double* u = house_.data() + static_cast<std::size_t>(k) * n;
    long double d = 0;
    for (std::size_t i = 0; i < n; ++i) d += u[i] * x[i];
    d *= tau_[k];
    for (std::size_t i = 0; i < n; ++i) x[i] -= d * u[i];
  }
}

bool ThinPlateSpline::prepare(bool search, CorrectionDefect& defect, int32_t threads) {
  const int32_t n = field_.size();
  const std::size_t un = static_cast<std::size_t>(n);
  if (n < 4) {
    defect = CorrectionDefect::too_few_points;
    return false;
  }
  if (n > largest_thin_plate_spline) {
    defect = CorrectionDefect::too_many_points;
    return false;
  }
  for (int32_t i = 0; i < n; ++i)
    if (!std::isfinite(field_.px[i]) || !std::isfinite(field_.py[i]) ||
        !std::isfinite(field_.vx[i]) || !std::isfinite(field_.vy[i])) {
      defect = CorrectionDefect::numerical;
      return false;
    }
  long double sx = 0, sy = 0;
  for (int32_t i = 0; i < n; ++i) {
    sx += field_.px[i];
    sy += field_.py[i];
  }
  cx_ = sx / n;
  cy_ = sy / n;
  h_ = 0;
  for (int32_t i = 0; i < n; ++i)
    h_ = std::max(h_, std::hypot(field_.px[i] - cx_, field_.py[i] - cy_));
  if (!(h_ > 0)) {
    defect = CorrectionDefect::collinear;
    return false;
  }
  std::vector<long double> t(3 * un);  // T, column-major, then reduced in place
  qx_.resize(un);
  qy_.resize(un);
  for (int32_t i = 0; i < n; ++i) {
    const long double x = (field_.px[i] - cx_) / h_, y = (field_.py[i] - cy_) / h_;
    t[i] = 1;
    t[un + i] = x;
    t[2 * un + i] = y;
    qx_[i] = static_cast<double>(x);
    qy_[i] = static_cast<double>(y);
  }
  // Householder QR of T: H_k = I - tau_k u_k u_k^T, u_k zero above row k.
  house_.assign(3 * un, 0);
  for (int k = 0; k < 3; ++k) {
    long double* col = t.data() + static_cast<std::size_t>(k) * un;
    long double norm = 0;
    for (int32_t i = k; i < n; ++i) norm += col[i] * col[i];
    norm = std::sqrt(norm);
    const long double alpha = col[k] > 0 ? -norm : norm;
    long double* u = house_.data() + static_cast<std::size_t>(k) * un;
    for (int32_t i = k; i < n; ++i) u[i] = col[i];
    u[k] -= alpha;
    long double uu = 0;
    for (int32_t i = k; i < n; ++i) uu += u[i] * u[i];
    tau_[k] = uu > 0 ? 2 / uu : 0;
    for (int c = k; c < 3; ++c) {
      long double* tc = t.data() + static_cast<std::size_t>(c) * un;
      long double d = 0;
      for (int32_t i = k; i < n; ++i) d += u[i] * tc[i];
      d *= tau_[k];
      for (int32_t i = k; i < n; ++i) tc[i] -= d * u[i];
    }
    for (int r = 0; r <= k; ++r) r_[r][k] = t[static_cast<std::size_t>(k) * un + r];
  }
  // Positions on one line (or at one place) leave T of rank below 3.
  const long double tolerance = 1e-8L * std::sqrt(static_cast<long double>(n));
  if (!(std::fabs(r_[1][1]) > tolerance) || !(std::fabs(r_[2][2]) > tolerance)) {
    defect = CorrectionDefect::collinear;
    return false;
  }

  k_ = dense::Matrix(n, n);
  for (int32_t j = 0; j < n; ++j)
    for (int32_t i = j; i < n; ++i) {
      const double ex = qx_[i] - qx_[j], ey = qy_[i] - qy_[j];
      k_(i, j) = k_(j, i) = phi_of_squared(ex * ex + ey * ey);
    }
  // A = Q^T K Q by symmetric rank-2 updates, one per reflection:
  // H A H = A - u w^T - w u^T, p = A u, w = tau p - (tau^2 u^T p / 2) u.
  dense::Matrix a = k_;
  std::vector<double> p(un), w(un);
  for (int k = 0; k < 3; ++k) {
    const long double* u = house_.data() + static_cast<std::size_t>(k) * un;
    for (int32_t i = 0; i < n; ++i) p[i] = 0;
    for (int32_t j = 0; j < n; ++j) {
      const double uj = static_cast<double>(u[j]);
      if (uj == 0) continue;
      const double* col = a.column(j);
      for (int32_t i = 0; i < n; ++i) p[i] += col[i] * uj;
    }
    long double up = 0;
    for (int32_t i = 0; i < n; ++i) up += u[i] * p[i];
    const long double tau = tau_[k];
    for (int32_t i = 0; i < n; ++i) w[i] = static_cast<double>(tau * p[i] - tau * tau * up / 2 * u[i]);
    for (int32_t j = 0; j < n; ++j) {
      const double uj = static_cast<double>(u[j]), wj = w[j];
      double* col = a.column(j);
      for (int32_t i = 0; i < n; ++i) col[i] -= static_cast<double>(u[i]) * wj + w[i] * uj;
    }
  }
  const int32_t m = n - 3;
  m_ = dense::Matrix(m, m);
  for (int32_t j = 0; j < m; ++j)
    for (int32_t i = 0; i < m; ++i) m_(i, j) = a(i + 3, j + 3);
  a = dense::Matrix();
  if (!search) return true;

  // The GCV function's tridiagonal form, on a copy of M.
  dense::Matrix tri = m_;
  std::vector<double> tau;
  dense::tridiagonalise(tri, td_, te_, tau, threads);
  if (!dense::tridiagonal_eigenvalues(td_, te_, eigen_) || !(eigen_.back() > 0)) {
    defect = CorrectionDefect::numerical;
    return false;
  }
  dense::Matrix u(m, 2);
  std::vector<long double> x(un);
  for (int c = 0; c < 2; ++c) {
    const std::vector<long double>& v = c == 0 ? field_.vx : field_.vy;
    x.assign(v.begin(), v.end());
    apply_q(x.data(), true);
    for (int32_t i = 0; i < m; ++i) u(i, c) = static_cast<double>(x[i + 3]);
  }
  dense::apply_tridiagonal_q(tri, tau, true, u);
  ux_.assign(u.column(0), u.column(0) + m);
  uy_.assign(u.column(1), u.column(1) + m);
  return true;
}

long double ThinPlateSpline::gcv(long double rho) const {
  // (Tr + rho I) w = u by the LDL^T recurrence (Tr + rho I is positive
  // definite: no pivoting), for both coordinates at once.
  const std::size_t m = td_.size();
  long double c = td_[0] + rho, wx = ux_[0], wy = uy_[0];
  std::vector<long double> piv(m), fx(m), fy(m);
  piv[0] = c;
  fx[0] = wx;
  fy[0] = wy;
  for (std::size_t k = 1; k < m; ++k) {
    const long double l = te_[k - 1] / piv[k - 1];
    piv[k] = td_[k] + rho - l * te_[k - 1];
    fx[k] = ux_[k] - l * fx[k - 1];
    fy[k] = uy_[k] - l * fy[k - 1];
  }
  long double num = 0, nx = 0, ny = 0;
  for (std::size_t k = m; k-- > 0;) {
    const long double ox = k + 1 < m ? nx : 0, oy = k + 1 < m ? ny : 0;
    nx = (fx[k] - (k + 1 < m ? te_[k] * ox : 0)) / piv[k];
    ny = (fy[k] - (k + 1 < m ? te_[k] * oy : 0)) / piv[k];
    num += nx * nx + ny * ny;
  }
  num *= rho * rho;
  long double tr = 0;
  for (double d : eigen_) tr += rho / (std::max(static_cast<long double>(d), 0.0L) + rho);
  return static_cast<long double>(field_.size()) * num / (tr * tr);
}

long double ThinPlateSpline::degrees_of_freedom() const {
  long double tr = 0;
  for (double d : diag_) tr += d;
  return static_cast<long double>(field_.size()) - tr;
}

bool ThinPlateSpline::solve(long double rho, int32_t threads) {
  rho_ = rho;
  const int32_t n = field_.size(), m = n - 3;
  const std::size_t un = static_cast<std::size_t>(n);
  // M + rho I = L L^T, then P = Q [0; L^-T].
  for (int32_t i = 0; i < m; ++i) m_(i, i) += static_cast<double>(rho);
  if (!dense::cholesky_lower(m_, threads) || !dense::invert_lower(m_, threads)) return false;
  p_ = dense::Matrix(n, m);
  constexpr int32_t columns = 64;  // of P a task
  run_tasks((m + columns - 1) / columns, threads, [&](int32_t t) {
    std::vector<long double> x(un);
    for (int32_t j = t * columns; j < std::min(m, (t + 1) * columns); ++j) {
      for (int32_t i = 0; i < 3; ++i) x[i] = 0;
      // Column j of L^-T is row j of L^-1.
      for (int32_t i = 0; i < m; ++i) x[i + 3] = m_(j, i);
      apply_q(x.data(), false);
      for (int32_t i = 0; i < n; ++i) p_(i, j) = static_cast<double>(x[i]);
    }
  });
  m_ = dense::Matrix();
  diag_.assign(un, 0);
  for (int32_t k = 0; k < m; ++k) {
    const double* col = p_.column(k);
    for (int32_t i = 0; i < n; ++i) diag_[i] += col[i] * col[i];
  }
  for (double& d : diag_) d *= static_cast<double>(rho);

  // The approximate solver of the refinement, in double: y = (K + rho I) x
  // and x = P P^T r.
  std::vector<double> xd(un), yd(un), gt(static_cast<std::size_t>(m));
  auto k_times = [&](const std::vector<long double>& x, std::vector<long double>& y) {
    for (int32_t i = 0; i < n; ++i) xd[i] = static_cast<double>(x[i]);
    dense::times_vector('N', k_, xd.data(), yd.data());
    for (int32_t i = 0; i < n; ++i) y[i] = yd[i] + rho * x[i];
  };
  auto smooth = [&](const std::vector<long double>& r, std::vector<long double>& x) {
    for (int32_t i = 0; i < n; ++i) xd[i] = static_cast<double>(r[i]);
    dense::times_vector('T', p_, xd.data(), gt.data());
    dense::times_vector('N', p_, gt.data(), yd.data());
    for (int32_t i = 0; i < n; ++i) x[i] = yd[i];
  };
  // b = R^-1 (Q^T r)[0..2].
  auto affine = [&](std::vector<long double> r, long double* b) {
    apply_q(r.data(), true);
    for (int k = 2; k >= 0; --k) {
      long double s = r[k];
      for (int c = k + 1; c < 3; ++c) s -= r_[k][c] * b[c];
      b[k] = s / r_[k][k];
    }
  };
  // The system's solution for the right-hand side (r1, r2).
  std::vector<long double> ap(un), kr(un), rr(un), dx(un);
  auto solve_system = [&](const std::vector<long double>& r1, const long double* r2,
                          std::vector<long double>& a, long double* b) {
    // a_p = Q [R^-T r2; 0] satisfies T^T a_p = r2.
    long double w[3];
    for (int k = 0; k < 3; ++k) {
      long double s = r2[k];
      for (int c = 0; c < k; ++c) s -= r_[c][k] * w[c];
      w[k] = s / r_[k][k];
    }
    for (int32_t i = 0; i < n; ++i) ap[i] = i < 3 ? w[i] : 0.0L;
    apply_q(ap.data(), false);
    k_times(ap, kr);
    for (int32_t i = 0; i < n; ++i) rr[i] = r1[i] - kr[i];
    smooth(rr, a);
    for (int32_t i = 0; i < n; ++i) a[i] += ap[i];
    k_times(a, kr);
    for (int32_t i = 0; i < n; ++i) rr[i] = r1[i] - kr[i];
    affine(rr, b);
  };

  const long double zero[3] = {0, 0, 0};
  ax_.assign(un, 0);
  ay_.assign(un, 0);
  solve_system(field_.vx, zero, ax_, bx_);
  solve_system(field_.vy, zero, ay_, by_);
  // Refinement against the system with K in long double.
  std::vector<long double> r1x(un), r1y(un), da(un);
  {  // one pass of refinement
    long double r2x[3] = {0, 0, 0}, r2y[3] = {0, 0, 0};
    for (int32_t i = 0; i < n; ++i) {
      const long double x = (field_.px[i] - cx_) / h_, y = (field_.py[i] - cy_) / h_;
      r1x[i] = field_.vx[i] - rho * ax_[i] - (bx_[0] + bx_[1] * x + bx_[2] * y);
      r1y[i] = field_.vy[i] - rho * ay_[i] - (by_[0] + by_[1] * x + by_[2] * y);
      r2x[0] -= ax_[i];
      r2x[1] -= ax_[i] * x;
      r2x[2] -= ax_[i] * y;
      r2y[0] -= ay_[i];
      r2y[1] -= ay_[i] * x;
      r2y[2] -= ay_[i] * y;
    }
    // Each row's sum over all the others, rows in parallel (every kernel
    // value twice; the same sums whatever the threads).
    constexpr int32_t rows = 32;  // a task
    run_tasks((n + rows - 1) / rows, threads, [&](int32_t t) {
      for (int32_t i = t * rows; i < std::min(n, (t + 1) * rows); ++i) {
        long double sx = 0, sy = 0;
        for (int32_t j = 0; j < n; ++j) {
          if (j == i) continue;
          const long double ex = static_cast<long double>(qx_[i]) - qx_[j];
          const long double ey = static_cast<long double>(qy_[i]) - qy_[j];
          const long double kij = phi_of_squared(ex * ex + ey * ey);
          sx += kij * ax_[j];
          sy += kij * ay_[j];
        }
        r1x[i] -= sx;
        r1y[i] -= sy;
      }
    });
    long double db[3];
    solve_system(r1x, r2x, da, db);
    for (int32_t i = 0; i < n; ++i) ax_[i] += da[i];
    for (int k = 0; k < 3; ++k) bx_[k] += db[k];
    solve_system(r1y, r2y, da, db);
    for (int32_t i = 0; i < n; ++i) ay_[i] += da[i];
    for (int k = 0; k < 3; ++k) by_[k] += db[k];
  }
  plan_.shape = KernelShape::thin_plate;
  plan_.n = n;
  plan_.px = qx_;
  plan_.py = qy_;
  plan_.wx.assign(ax_.begin(), ax_.end());
  plan_.wy.assign(ay_.begin(), ay_.end());
  return true;
}

void ThinPlateSpline::correct(std::size_t count, const long double* X, const long double* Y,
                              long double* dx, long double* dy) const {
  constexpr std::size_t chunk = 256;
  double ax[chunk], ay[chunk], sx[chunk], sy[chunk];
  for (std::size_t first = 0; first < count; first += chunk) {
    const std::size_t m = std::min(chunk, count - first);
    for (std::size_t k = 0; k < m; ++k) {
      ax[k] = static_cast<double>((X[first + k] - cx_) / h_);
      ay[k] = static_cast<double>((Y[first + k] - cy_) / h_);
    }
    kernel_sums_any(plan_, m, ax, ay, sx, sy);
    for (std::size_t k = 0; k < m; ++k) {
      const std::size_t i = first + k;
      if (std::isnan(X[i]) || std::isnan(Y[i])) {
        dx[i] = dy[i] = X[i] + Y[i];
        continue;
      }
      const long double x = (X[i] - cx_) / h_, y = (Y[i] - cy_) / h_;
      dx[i] = bx_[0] + bx_[1] * x + bx_[2] * y + sx[k];
      dy[i] = by_[0] + by_[1] * x + by_[2] * y + sy[k];
    }
  }
}

bool ThinPlateSpline::leave_one_out(int32_t columns, const long double* y, long double* z) const {
  const int32_t n = size(), m = n - 3;
  for (int32_t i = 0; i < n; ++i)
    if (!(diag_[i] > 1e-12)) return false;
  dense::Matrix yy(n, columns), py(m, columns), out(n, columns);
  const std::size_t total = static_cast<std::size_t>(n) * static_cast<std::size_t>(columns);
  for (std::size_t k = 0; k < total; ++k) yy.data[k] = static_cast<double>(y[k]);
  dense::multiply('T', 'N', 1.0, p_, yy, 0.0, py);
  dense::multiply('N', 'N', static_cast<double>(rho_), p_, py, 0.0, out);
  for (int32_t c = 0; c < columns; ++c)
    for (int32_t i = 0; i < n; ++i) {
      const std::size_t k = static_cast<std::size_t>(i) + static_cast<std::size_t>(c) * n;
      z[k] = y[k] - static_cast<long double>(out.data[k]) / diag_[i];
    }
  return true;
}

}  // namespace vexfit
