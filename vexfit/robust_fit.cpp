#include "robust_fit.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

#include "conformal_model.h"
#include "diagnostics.h"
#include "fit_create.h"
#include "parallel_qr.h"
#include "polynomial_model.h"

namespace vexfit {

namespace {

// The weighted fit: the residuals of every point (observed minus
// computed) and the factor R_w of its weighted normal matrix
// (R_w^T R_w = A^T W A), c x c row-major.
void weighted_fit(const FitState& s, const std::vector<long double>& w, int32_t threads, std::vector<long double>& vx,
                  std::vector<long double>& vy, std::vector<long double>& rw) {
  const Centring& c = s.centring;
  const int32_t n = s.n, cols = s.columns;
  if (s.model == Model::isometric) {
    // Weighted centroids, then the rotation from the weighted sums.
    long double sw = 0, mx = 0, my = 0, mX = 0, mY = 0;
    for (int32_t i = 1; i <= n; ++i) {
      const long double wi = w[i - 1];
      sw += wi, mx += wi * (s.x1[i] - c.xo), my += wi * (s.y1[i] - c.yo), mX += wi * (s.x2[i] - c.Xo),
          mY += wi * (s.y2[i] - c.Yo);
    }
    mx /= sw, my /= sw, mX /= sw, mY /= sw;
    long double cross = 0, dot = 0;
    for (int32_t i = 1; i <= n; ++i) {
      const long double px = s.x1[i] - c.xo - mx, py = s.y1[i] - c.yo - my;
      const long double qx = s.x2[i] - c.Xo - mX, qy = s.y2[i] - c.Yo - mY;
      cross += w[i - 1] * (px * qy - py * qx);
      dot += w[i - 1] * (px * qx + py * qy);
    }
    const long double a = std::atan2(cross, dot), ca = std::cos(a), sa = std::sin(a);
    for (int32_t i = 1; i <= n; ++i) {
      const long double px = s.x1[i] - c.xo - mx, py = s.y1[i] - c.yo - my;
      vx[i - 1] = (s.x2[i] - c.Xo - mX) - (ca * px - sa * py);
      vy[i - 1] = (s.y2[i] - c.Yo - mY) - (sa * px + ca * py);
    }
    // R_w: the Cholesky factor of the weighted normal matrix of the
    // linearised rows (3 x 3).
    long double nm[9] = {};
    std::vector<long double> rows(2 * 3);
    for (int32_t i = 1; i <= n; ++i) {
      design_rows(s, s.x1[i], s.y1[i], rows.data());
      for (int32_t k = 0; k < 2; ++k)
        for (int32_t p = 0; p < 3; ++p)
          for (int32_t q = 0; q < 3; ++q) nm[p * 3 + q] += w[i - 1] * rows[k * 3 + p] * rows[k * 3 + q];
    }
    rw.assign(9, 0.0L);
    for (int32_t j = 0; j < 3; ++j) {
      long double d = nm[j * 3 + j];
      for (int32_t k = 0; k < j; ++k) d -= rw[k * 3 + j] * rw[k * 3 + j];
      rw[j * 3 + j] = std::sqrt(std::fmax(d, 0.0L));
      for (int32_t i = j + 1; i < 3; ++i) {
        long double t = nm[j * 3 + i];
        for (int32_t k = 0; k < j; ++k) t -= rw[k * 3 + j] * rw[k * 3 + i];
        rw[j * 3 + i] = rw[j * 3 + j] > 0 ? t / rw[j * 3 + j] : 0;
      }
    }
    return;
  }
  // Linear in the normalised unknowns: rows and right-hand sides times
  // sqrt(w).  Conformal: an X and a Y row, one right-hand side; general
  // polynomial: one row shared by X and Y, two right-hand sides.
  const bool conformal = s.model == Model::conformal;
  const int32_t rhs = conformal ? 1 : 2;
  const StreamingQR qr = factor_rows(cols, rhs, n, threads, [&](StreamingQR& q, int32_t first, int32_t last) {
    std::vector<long double> rows(2 * static_cast<std::size_t>(cols)), row(cols + rhs);
    for (int32_t i = first; i <= last; ++i) {
      const long double r = std::sqrt(w[i - 1]);
      design_rows(s, s.x1[i], s.y1[i], rows.data());
      if (conformal) {
        for (int32_t k = 0; k < cols; ++k) row[k] = r * rows[k];
        row[cols] = r * (s.x2[i] - c.Xo);
        q.add_row(row.data());
        for (int32_t k = 0; k < cols; ++k) row[k] = r * rows[cols + k];
        row[cols] = r * (s.y2[i] - c.Yo);
        q.add_row(row.data());
      } else {
        for (int32_t k = 0; k < cols; ++k) row[k] = r * rows[k];
        row[cols] = r * (s.x2[i] - c.Xo);
        row[cols + 1] = r * (s.y2[i] - c.Yo);
        q.add_row(row.data());
      }
    }
  });
  std::vector<long double> bx(cols), by(cols);
  qr.solve(0, bx.data());
  if (!conformal) qr.solve(1, by.data());
  rw = qr.r_factor();
  std::vector<long double> rows(2 * static_cast<std::size_t>(cols));
  for (int32_t i = 1; i <= n; ++i) {
    design_rows(s, s.x1[i], s.y1[i], rows.data());
    long double X = 0, Y = 0;
    for (int32_t k = 0; k < cols; ++k) {
      X += rows[k] * bx[k];
      Y += conformal ? rows[cols + k] * bx[k] : rows[k] * by[k];
    }
    vx[i - 1] = (s.x2[i] - c.Xo) - X;
    vy[i - 1] = (s.y2[i] - c.Yo) - Y;
  }
}

// The leverage block of point i in the weighted fit, w_i A_i (A^T W A)^-1
// A_i^T, from R_w (as point_blocks does from R).
PointStatistics weighted_block(const FitState& s, const std::vector<long double>& rw, int32_t i, long double wi) {
  const int32_t c = s.columns;
  std::vector<long double> rows(2 * static_cast<std::size_t>(c)), z(rows.size());
  const int32_t count = design_rows(s, s.x1[i + 1], s.y1[i + 1], rows.data());
  for (int32_t a = 0; a < count; ++a)
    for (int32_t j = 0; j < c; ++j) {
      long double t = rows[a * c + j];
      for (int32_t k = 0; k < j; ++k) t -= rw[static_cast<std::size_t>(k) * c + j] * z[a * c + k];
      const long double d = rw[static_cast<std::size_t>(j) * c + j];
      z[a * c + j] = d != 0 ? t / d : 0;
    }
  PointStatistics p;
  const auto dot = [&](int32_t a, int32_t b) {
    long double t = 0;
    for (int32_t k = 0; k < c; ++k) t += z[a * c + k] * z[b * c + k];
    return wi * t;
  };
  p.h11 = dot(0, 0);
  p.h12 = count == 2 ? dot(0, 1) : 0;
  p.h22 = count == 2 ? dot(1, 1) : p.h11;
  return p;
}

long double median(std::vector<long double> v) {
  if (v.empty()) return 0;
  const std::size_t m = v.size() / 2;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(m), v.end());
  const long double hi = v[m];
  if (v.size() % 2) return hi;
  return (*std::max_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(m)) + hi) / 2;
}

// The points an elemental subset needs: the fewest that determine the
// model exactly.
int32_t elemental_points(const FitState& s) { return (s.u + 1) / 2; }

// The start of the iteration, free of the least-squares fit's smearing of
// several blunders over all points: among elemental subsets (all of them
// when there are at most robust_subsets, else as many drawn with a fixed
// seed), the one whose exact fit leaves the least median of squared
// residual lengths over the points (Rousseeuw, "Least median of squares
// regression", JASA 79, 1984; over at most 2000 points of the set, every
// n / 2000-th); weights 1 for the points within the 99 % bound of chi^2(2)
// of its scale, 0 for the others.  Empty when no subset determines the
// model.
constexpr int64_t robust_subsets = 1000;

std::vector<long double> elemental_start(const FitState& s, int32_t threads) {
  const int32_t n = s.n, m = elemental_points(s);
  std::vector<long double> best;
  if (m >= n) return best;
  // Subsets: exhaustive when few.
  long double count = 1;
  for (int32_t k = 0; k < m && count <= robust_subsets; ++k) count = count * (n - k) / (k + 1);
  std::vector<std::vector<int32_t>> subsets;
  if (count <= robust_subsets) {
    std::vector<int32_t> idx(static_cast<std::size_t>(m));
    for (int32_t k = 0; k < m; ++k) idx[k] = k;
    while (true) {
      subsets.push_back(idx);
      int32_t k = m - 1;
      while (k >= 0 && idx[k] == n - m + k) --k;
      if (k < 0) break;
      ++idx[k];
      for (int32_t j = k + 1; j < m; ++j) idx[j] = idx[j - 1] + 1;
    }
  } else {
    std::mt19937_64 rng(0x5eed0000u + static_cast<uint64_t>(n));
    std::vector<int32_t> all(static_cast<std::size_t>(n));
    for (int32_t k = 0; k < n; ++k) all[k] = k;
    for (int64_t t = 0; t < robust_subsets; ++t) {
      for (int32_t k = 0; k < m; ++k) std::swap(all[k], all[k + static_cast<int32_t>(rng() % (n - k))]);
      subsets.emplace_back(all.begin(), all.begin() + m);
    }
  }
  const int32_t stride = std::max<int32_t>(1, n / 2000);
  long double least = INFINITY;
  std::vector<long double> x1(m), y1(m), x2(m), y2(m), squares;
  for (const std::vector<int32_t>& sub : subsets) {
    for (int32_t k = 0; k < m; ++k) {
      const int32_t i = sub[k] + 1;
      x1[k] = s.x1[i], y1[k] = s.y1[i], x2[k] = s.x2[i], y2[k] = s.y2[i];
    }
    std::shared_ptr<FitState> f;
    const FitOutcome r = create_fit<long double>(s.model, s.degree, m, {x1.data()}, {y1.data()}, {x2.data()},
                                                 {y2.data()}, 0, f, RankRule::precision, 1);
    if (r.status == VEXFIT_E_NO_MEMORY) throw std::bad_alloc();
    if (!r.ok()) continue;
    const auto value = [&](int32_t i, long double& X, long double& Y) {
      if (f->model == Model::polynomial)
        polynomial_value(f->degree, f->coef.data(), f->centring, s.x1[i], s.y1[i], X, Y);
      else
        conformal_value(f->degree, f->coef.data(), f->centring, s.x1[i], s.y1[i], X, Y);
    };
    squares.clear();
    for (int32_t i = 1; i <= n; i += stride) {
      long double X, Y;
      value(i, X, Y);
      squares.push_back((s.x2[i] - X) * (s.x2[i] - X) + (s.y2[i] - Y) * (s.y2[i] - Y));
    }
    const std::size_t mid = squares.size() / 2;
    std::nth_element(squares.begin(), squares.begin() + static_cast<std::ptrdiff_t>(mid), squares.end());
    if (!(squares[mid] < least)) continue;
    least = squares[mid];
    // The scale of the median: |e|^2 / sigma^2 ~ chi^2(2), median 2 ln 2;
    // the bound: the 99 % point of chi^2(2), -2 ln 0.01.
    const long double bound = least / (2 * std::log(2.0L)) * (-2 * std::log(0.01L));
    best.assign(static_cast<std::size_t>(n), 0.0L);
    for (int32_t i = 1; i <= n; ++i) {
      long double X, Y;
      value(i, X, Y);
      best[i - 1] = (s.x2[i] - X) * (s.x2[i] - X) + (s.y2[i] - Y) * (s.y2[i] - Y) <= bound ? 1 : 0;
    }
  }
  (void)threads;
  // A start that leaves too few points to fit is no start.
  int32_t kept = 0;
  for (long double w : best) kept += w > 0;
  if (2 * kept < s.u + 1) best.clear();
  return best;
}

// Which points are outliers: the tests against the least-squares fit of
// the inliers (robust_fit.h).
void decide(const FitState& s, long double sigma, long double alpha, int32_t threads, RobustResult& out) {
  const int32_t n = s.n;
  // The least-squares fit of the inliers (weight at least 1/2): weights 1
  // and 0.
  std::vector<long double> in(static_cast<std::size_t>(n)), ex(in.size()), ey(in.size()), rw;
  out.inliers = 0;
  for (int32_t i = 0; i < n; ++i) {
    in[i] = out.weight[i] >= 0.5L ? 1 : 0;
    out.inliers += in[i] > 0;
  }
  out.redundancy = 2 * out.inliers - s.u;
  const bool known = sigma > 0;
  out.testable = known ? out.redundancy >= 1 : out.redundancy - 2 >= 1;
  out.outliers = 0;
  if (!out.testable) return;
  weighted_fit(s, in, threads, ex, ey, rw);
  long double ss = 0;
  for (int32_t i = 0; i < n; ++i)
    if (in[i] > 0) ss += ex[i] * ex[i] + ey[i] * ey[i];
  out.critical_in = known ? -std::log(alpha) : critical_value(alpha, out.redundancy - 2);
  out.critical_out = known ? -std::log(alpha) : critical_value(alpha, out.redundancy);
  for (int32_t i = 0; i < n; ++i) {
    // An inlier: e^T (I - H)^-1 e, against the others (r_I - 2); an
    // outlier of the weights: its discrepancy from the inliers' fit,
    // e^T (I + A N^-1 A^T)^-1 e, against all of them (r_I).
    PointStatistics p = weighted_block(s, rw, i, 1);
    const long double sign = in[i] > 0 ? -1 : 1;
    const long double m11 = 1 + sign * p.h11, m22 = 1 + sign * p.h22, m12 = sign * p.h12;
    const long double det = m11 * m22 - m12 * m12;
    long double t = 0;
    if (det > 1e-8L) {
      const long double q = std::fmax(0.0L, (m22 * ex[i] * ex[i] - 2 * m12 * ex[i] * ey[i] + m11 * ey[i] * ey[i]) / det);
      long double variance = known ? sigma * sigma : 0;
      if (!known) variance = in[i] > 0 ? (ss - q) / (out.redundancy - 2) : ss / out.redundancy;
      t = variance > 0 ? q / (2 * variance) : (q > 0 ? INFINITY : 0);
    }
    out.statistic[i] = t;
    out.outlier[i] = t > (in[i] > 0 ? out.critical_in : out.critical_out);
    out.outliers += out.outlier[i];
  }
}

}  // namespace

RobustResult robust_fit(const FitState& s, RobustMethod method, long double sigma, long double alpha,
                        int32_t threads) {
  RobustResult out;
  const int32_t n = s.n;
  const std::vector<PointStatistics>& blocks = s.point_blocks(threads);
  out.weight = elemental_start(s, threads);
  if (out.weight.empty()) out.weight.assign(static_cast<std::size_t>(n), 1.0L);
  // Points uncheckable in the least-squares fit stay in.
  for (int32_t i = 0; i < n; ++i)
    if (blocks[static_cast<std::size_t>(i)].verdict == PointVerdict::uncheckable) out.weight[i] = 1;
  out.vx.assign(static_cast<std::size_t>(n), 0.0L);
  out.vy = out.vx;
  out.statistic = out.vx;
  out.outlier.assign(static_cast<std::size_t>(n), false);
  std::vector<long double> root(static_cast<std::size_t>(n));  // sqrt(e^T (I - H)^-1 e / 2)
  std::vector<long double> checkable;
  std::vector<long double> rw;
  for (int32_t it = 0; it < robust_iterations; ++it) {
    weighted_fit(s, out.weight, threads, out.vx, out.vy, rw);
    checkable.clear();
    for (int32_t i = 0; i < n; ++i) {
      if (blocks[static_cast<std::size_t>(i)].verdict == PointVerdict::uncheckable) {
        root[i] = 0;
        continue;
      }
      PointStatistics p = weighted_block(s, rw, i, out.weight[i]);
      leave_one_out(p, out.vx[i], out.vy[i]);
      root[i] = p.verdict == PointVerdict::uncheckable ? 0 : std::sqrt(deletion_square(p, out.vx[i], out.vy[i]) / 2);
      checkable.push_back(root[i]);
    }
    out.scale = sigma > 0 ? sigma : median(checkable) / std::sqrt(std::log(2.0L));
    out.iterations = it + 1;
    if (!(out.scale > 0)) {
      // The points fit exactly (no scale to standardise by): weights 1.
      out.converged = true;
      break;
    }
    long double change = 0;
    for (int32_t i = 0; i < n; ++i) {
      const long double si = root[i] / out.scale;
      long double w = 1;
      if (si > robust_k) w = method == RobustMethod::huber ? robust_k / si : out.weight[i] * std::exp(-si / robust_k);
      change = std::fmax(change, std::fabs(w - out.weight[i]));
      out.weight[i] = w;
    }
    if (change <= 1e-9L) {
      out.converged = true;
      break;
    }
  }
  decide(s, sigma, alpha, threads, out);
  return out;
}

}  // namespace vexfit
