#include "snooping.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <new>
#include <utility>

#include "fit_create.h"
#include "rank_test.h"

namespace vexfit {

namespace {

long double dot(const long double* a, const long double* b, int32_t c) {
  long double s = 0;
  for (int32_t k = 0; k < c; ++k) s += a[k] * b[k];
  return s;
}

// One removal, as the points still in the fit need it.
struct Removal {
  std::vector<long double> v;  // V^T: p rows of c
  long double d11 = 0, d12 = 0, d22 = 0;  // D = (I - H_kk)^-1 (p = 1: d11 = d22 = d)
  long double dex = 0, dey = 0;           // D e_k
};

// A point followed exactly: its leverage block and residuals in the fit
// after `step` removals.
struct Tracked {
  int32_t point = 0;
  int32_t step = 0;
  PointStatistics p;
  long double ex = 0, ey = 0;
  std::vector<long double> w;  // W^T: p rows of c
  bool removed = false;
};

// The relative safety of the bound on q against the rounding of the exact
// figures it is compared with.
constexpr long double bound_slack = 1e-9L;
// A pivot within this factor of its bound is decided by a refit.
constexpr long double rank_margin = 16;

class Snooper {
 public:
  Snooper(const FitState& s, const std::vector<PointStatistics>& blocks, long double alpha, long double precision,
          int32_t threads, long double sigma)
      : s_(s), blocks_(blocks), alpha_(alpha), precision_(precision), sigma_(sigma), threads_(threads), c_(s.columns),
        p_(s.model == Model::conformal ? 2 : 1), ss_(s.sum_of_squares), r_(s.redundancy()), active_(s.n),
        ginv_(identity()), g_(identity()), removed_(static_cast<std::size_t>(s.n), false) {}

  SnoopResult run(int32_t max_steps);

 private:
  std::vector<long double> identity() const {
    std::vector<long double> m(static_cast<std::size_t>(c_) * c_, 0.0L);
    for (int32_t i = 0; i < c_; ++i) m[static_cast<std::size_t>(i) * c_ + i] = 1;
    return m;
  }
  long double& at(std::vector<long double>& m, int32_t i, int32_t j) const {
    return m[static_cast<std::size_t>(i) * c_ + j];
  }
  long double at(const std::vector<long double>& m, int32_t i, int32_t j) const {
    return m[static_cast<std::size_t>(i) * c_ + j];
  }

  Tracked& track(int32_t point);
  void advance(Tracked& t) const;
  int32_t first_fit();
  void heap_setup();
  bool determined_without(const Tracked& k);
  bool refit_without(int32_t point) const;
  void remove(Tracked& k);

  const FitState& s_;
  const std::vector<PointStatistics>& blocks_;
  const long double alpha_, precision_, sigma_;
  const int32_t threads_, c_, p_;
  long double ss_;
  int32_t r_, active_;
  std::vector<long double> ginv_, g_;  // G^-1 and G, c x c
  std::vector<Removal> removals_;
  std::deque<Tracked> tracked_;  // a deque: references stay valid as it grows
  std::vector<int32_t> tracked_of_;  // index into tracked_, -1 for none
  std::vector<bool> removed_;
  // Points not followed yet, a max-heap on their sqrt(q) at the start
  // (from the second fit on), and those of leverage above l*.
  std::vector<std::pair<double, int32_t>> heap_;
  std::vector<int32_t> edges_;
  // sqrt(q) of such a point <= a_ sqrt(q at the start) + g_; their
  // leverage eigenvalues <= lstar_; bounds_ false once the bound is lost.
  long double a_ = 1, gamma_ = 0, lstar_ = 0;
  bool bounds_ = true;
  // The gradient sums and 1e-15 of the largest |x1|, |y1| of all points:
  // upper bounds of those of the points still in, for the rank test.
  std::vector<long double> g2_;
  long double floor_ = 0;
};

Tracked& Snooper::track(int32_t point) {
  if (tracked_of_.empty()) tracked_of_.assign(static_cast<std::size_t>(s_.n), -1);
  if (const int32_t k = tracked_of_[static_cast<std::size_t>(point)]; k >= 0) return tracked_[k];
  Tracked t;
  t.point = point;
  t.p = blocks_[static_cast<std::size_t>(point)];
  t.ex = s_.vx[point + 1];
  t.ey = s_.vy[point + 1];
  std::vector<long double> rows(2 * static_cast<std::size_t>(c_));
  const int32_t count = design_rows(s_, s_.x1[point + 1], s_.y1[point + 1], rows.data());
  t.w.assign(static_cast<std::size_t>(count) * c_, 0.0L);
  for (int32_t a = 0; a < count; ++a) solve_rt(s_, rows.data() + a * c_, t.w.data() + a * c_);
  advance(t);
  tracked_of_[static_cast<std::size_t>(point)] = static_cast<int32_t>(tracked_.size());
  tracked_.push_back(std::move(t));
  return tracked_.back();
}

void Snooper::advance(Tracked& t) const {
  PointStatistics& h = t.p;
  for (; t.step < static_cast<int32_t>(removals_.size()); ++t.step) {
    const Removal& m = removals_[static_cast<std::size_t>(t.step)];
    if (p_ == 2) {
      const long double* wx = t.w.data();
      const long double* wy = wx + c_;
      const long double* vx = m.v.data();
      const long double* vy = vx + c_;
      const long double q00 = dot(wx, vx, c_), q01 = dot(wx, vy, c_);
      const long double q10 = dot(wy, vx, c_), q11 = dot(wy, vy, c_);
      t.ex += q00 * m.dex + q01 * m.dey;
      t.ey += q10 * m.dex + q11 * m.dey;
      // H += Q D Q^T.
      const long double a0 = q00 * m.d11 + q01 * m.d12, a1 = q00 * m.d12 + q01 * m.d22;
      const long double b0 = q10 * m.d11 + q11 * m.d12, b1 = q10 * m.d12 + q11 * m.d22;
      h.h11 += a0 * q00 + a1 * q01;
      h.h12 += a0 * q10 + a1 * q11;
      h.h22 += b0 * q10 + b1 * q11;
    } else {
      const long double q = dot(t.w.data(), m.v.data(), c_);
      t.ex += q * m.dex;
      t.ey += q * m.dey;
      h.h11 += q * q * m.d11;
      h.h22 = h.h11;
      h.h12 = 0;
    }
  }
  leave_one_out(h, t.ex, t.ey);
}

// The tests of the first fit, as vexfit_diagnose gives them, and the
// points for the later fits: those of leverage above l* to be followed
// exactly, the others by their q in the first fit (a heap from the second
// fit on).  Returns the most significant suspect, or -1.  The leverage
// eigenvalues average at most u / n (the trace of the hat matrix is u), so
// l* = 8 u / n (at most 0.25) leaves a few points at the edges above it.
int32_t Snooper::first_fit() {
  lstar_ = std::min(0.25L, 8 * static_cast<long double>(s_.u) / s_.n);
  const DiagnosisSummary sum = test_summary(r_, alpha_, sigma_);
  long double top = -1;
  int32_t best = -1;
  heap_.reserve(static_cast<std::size_t>(s_.n));
  for (int32_t i = 0; i < s_.n; ++i) {
    PointStatistics p = blocks_[static_cast<std::size_t>(i)];
    // An uncheckable point stays so: removals only raise leverages.
    if (p.verdict == PointVerdict::uncheckable) continue;
    const long double ex = s_.vx[i + 1], ey = s_.vy[i + 1];
    test_point(p, ex, ey, sum, ss_);
    if (p.verdict == PointVerdict::suspect && p.statistic > top) top = p.statistic, best = i;
    if (largest_eigenvalue(p) > lstar_)
      edges_.push_back(i);
    else
      heap_.emplace_back(std::sqrt(static_cast<double>(deletion_square(p, ex, ey))), i);
  }
  return best;
}

void Snooper::heap_setup() {
  for (int32_t j : edges_)
    if (!removed_[static_cast<std::size_t>(j)]) track(j);
  std::make_heap(heap_.begin(), heap_.end());
}

// The rank test of a fit of the points still in, without k, on the
// updated factor; near a bound the remaining points are fitted again.
bool Snooper::determined_without(const Tracked& k) {
  if (2 * static_cast<int64_t>(active_ - 1) < s_.u || active_ - 1 < 1) return false;
  std::vector<long double> g = g_;
  for (int32_t a = 0; a < p_; ++a) {
    const long double* w = k.w.data() + a * c_;
    for (int32_t i = 0; i < c_; ++i)
      for (int32_t j = 0; j < c_; ++j) at(g, i, j) -= w[i] * w[j];
  }
  // C: the upper Cholesky factor of G (C^T C = G), in place.
  bool clear = true;
  for (int32_t j = 0; j < c_ && clear; ++j) {
    long double d = at(g, j, j);
    for (int32_t m = 0; m < j; ++m) d -= at(g, m, j) * at(g, m, j);
    if (!(d > 0)) {
      clear = false;
      break;
    }
    at(g, j, j) = std::sqrt(d);
    for (int32_t i = j + 1; i < c_; ++i) {
      long double t = at(g, j, i);
      for (int32_t m = 0; m < j; ++m) t -= at(g, m, j) * at(g, m, i);
      at(g, j, i) = t / at(g, j, j);
    }
  }
  if (clear) {
    // An upper bound of the uncertainty a refit would find: the decimals
    // of the remaining points are at least those of any one of them.
    long double delta = floor_;
    if (precision_ > 0) {
      delta = std::fmax(precision_, floor_);
    } else {
      int32_t first = 0;
      while (first < s_.n && (removed_[static_cast<std::size_t>(first)] || first == k.point)) ++first;
      const int decimals = point_decimals(s_.x1[first + 1], s_.y1[first + 1], s_.input_epsilon);
      if (decimals <= 15) {
        long double q = 1;
        for (int i = 0; i < decimals; ++i) q *= 10;
        delta = std::fmax(0.5L / q, floor_);
      }
    }
    const std::vector<long double> perturbation = perturbation_from(g2_, delta, s_.centring.scale);
    for (int32_t j = 0; j < c_ && clear; ++j) {
      // Column j of R_S = C R: entries i <= j.
      long double norm2 = 0;
      for (int32_t i = 0; i <= j; ++i) {
        long double e = 0;
        for (int32_t m = i; m <= j; ++m) e += at(g, i, m) * s_.r_at(m, j);
        norm2 += e * e;
      }
      const long double pivot = std::fabs(at(g, j, j) * s_.r_at(j, j));
      long double bound = relative_floor * std::sqrt(norm2);
      if (j < static_cast<int32_t>(perturbation.size())) bound = std::fmax(bound, perturbation[j]);
      clear = pivot > rank_margin * bound;
    }
  }
  return clear || refit_without(k.point);
}

bool Snooper::refit_without(int32_t point) const {
  std::vector<long double> x1, y1, x2, y2;
  for (int32_t i = 0; i < s_.n; ++i) {
    if (removed_[static_cast<std::size_t>(i)] || i == point) continue;
    x1.push_back(s_.x1[i + 1]);
    y1.push_back(s_.y1[i + 1]);
    x2.push_back(s_.x2[i + 1]);
    y2.push_back(s_.y2[i + 1]);
  }
  std::shared_ptr<FitState> next;
  const FitOutcome r =
      create_fit<long double>(s_.model, s_.degree, static_cast<int32_t>(x1.size()), {x1.data()}, {y1.data()},
                              {x2.data()}, {y2.data()}, precision_, next, RankRule::precision, threads_);
  if (r.status == VEXFIT_E_NO_MEMORY) throw std::bad_alloc();
  return r.ok();
}

void Snooper::remove(Tracked& k) {
  const PointStatistics& h = k.p;
  Removal m;
  m.v.assign(k.w.size(), 0.0L);
  for (int32_t a = 0; a < p_; ++a)
    for (int32_t i = 0; i < c_; ++i) m.v[a * c_ + i] = dot(&ginv_[static_cast<std::size_t>(i) * c_], &k.w[a * c_], c_);
  if (p_ == 2) {
    const long double m11 = 1 - h.h11, m22 = 1 - h.h22, m12 = -h.h12;
    const long double det = m11 * m22 - m12 * m12;
    m.d11 = m22 / det;
    m.d22 = m11 / det;
    m.d12 = -m12 / det;
  } else {
    m.d11 = m.d22 = 1 / (1 - h.h11);
    m.d12 = 0;
  }
  m.dex = m.d11 * k.ex + m.d12 * k.ey;
  m.dey = m.d12 * k.ex + m.d22 * k.ey;
  // G^-1 += V D V^T, G -= W W^T.
  const long double* v0 = m.v.data();
  const long double* v1 = p_ == 2 ? v0 + c_ : v0;
  for (int32_t i = 0; i < c_; ++i)
    for (int32_t j = 0; j < c_; ++j) {
      if (p_ == 2)
        at(ginv_, i, j) += v0[i] * (m.d11 * v0[j] + m.d12 * v1[j]) + v1[i] * (m.d12 * v0[j] + m.d22 * v1[j]);
      else
        at(ginv_, i, j) += m.d11 * v0[i] * v0[j];
      for (int32_t a = 0; a < p_; ++a) at(g_, i, j) -= k.w[a * c_ + i] * k.w[a * c_ + j];
    }
  // The bound of the points not followed, for the fit without k.
  const long double lk = largest_eigenvalue(h);
  const long double beta = lk / (1 - lk), qk = deletion_square(h, k.ex, k.ey);
  const long double lambda = lstar_ / (1 - lstar_), x = lambda * beta;
  if (bounds_ && lstar_ < 0.5L && x < 0.5L) {
    const long double f = 1 / std::sqrt(1 - x);
    gamma_ = (gamma_ + std::sqrt(x * qk)) * f;
    a_ *= f;
    lstar_ *= 1 + beta;
  } else {
    bounds_ = false;
  }
  ss_ -= qk;
  r_ -= 2;
  --active_;
  k.removed = true;
  removed_[static_cast<std::size_t>(k.point)] = true;
  removals_.push_back(std::move(m));
}

SnoopResult Snooper::run(int32_t max_steps) {
  SnoopResult result;
  result.fitted = true;
  result.m0_initial = r_ > 0 ? std::sqrt(ss_ / r_) : 0.0L;
  int32_t best = first_fit();
  if (best >= 0) {
    g2_ = s_.gradient_sums.empty() ? gradient_squares(s_) : s_.gradient_sums;
    // |x1| <= |xo| + 1 / scale, and so for y1.
    const Centring& c = s_.centring;
    floor_ = coordinate_floor * (std::fmax(std::fabs(c.xo), std::fabs(c.yo)) + 1 / c.scale);
  }
  bool heap_ready = false;
  while (true) {
    long double best_t = 0;
    if (removals_.empty()) {
      if (best >= 0) {
        Tracked& t = track(best);
        const DiagnosisSummary sum = test_summary(r_, alpha_, sigma_);
        test_point(t.p, t.ex, t.ey, sum, ss_);
        best_t = t.p.statistic;
      }
    } else {
      best = -1;
      const DiagnosisSummary sum = test_summary(r_, alpha_, sigma_);
      if (!sum.testable) break;
      if (!heap_ready) heap_setup(), heap_ready = true;
      long double best_q = 0;
      const auto consider = [&](Tracked& t) {
        advance(t);
        test_point(t.p, t.ex, t.ey, sum, ss_);
        if (t.p.verdict != PointVerdict::suspect) return;
        if (best < 0 || t.p.statistic > best_t || (t.p.statistic == best_t && t.point < best)) {
          best = t.point;
          best_t = t.p.statistic;
          best_q = deletion_square(t.p, t.ex, t.ey);
        }
      };
      for (Tracked& t : tracked_)
        if (!t.removed) consider(t);
      // T > critical  <=>  q > 2 critical SS / (r - 2 + 2 critical), or with
      // sigma q > 2 critical sigma^2.
      const long double q_critical =
          sigma_ > 0 ? 2 * sum.critical * sigma_ * sigma_
                     : 2 * sum.critical * ss_ / (static_cast<long double>(sum.denominator_df) + 2 * sum.critical);
      while (!heap_.empty()) {
        const long double threshold = std::sqrt(std::fmax(q_critical, best < 0 ? 0.0L : best_q));
        const long double reach = bounds_ ? (a_ * heap_.front().first + gamma_) * (1 + bound_slack)
                                          : std::numeric_limits<long double>::infinity();
        if (reach < threshold) break;
        std::pop_heap(heap_.begin(), heap_.end());
        const int32_t j = heap_.back().second;
        heap_.pop_back();
        if (!removed_[static_cast<std::size_t>(j)]) consider(track(j));
      }
    }
    if (best < 0) break;
    if (max_steps >= 0 && static_cast<int32_t>(result.steps.size()) >= max_steps) {
      result.stopped_at_limit = true;
      break;
    }
    Tracked& k = track(best);
    if (!determined_without(k)) {
      result.stopped_undeterminable = true;
      break;
    }
    remove(k);
    result.steps.push_back({best, best_t, r_ > 0 ? std::sqrt(std::fmax(ss_, 0.0L) / r_) : 0.0L});
  }
  for (int32_t i = 0; i < s_.n; ++i)
    if (!removed_[static_cast<std::size_t>(i)]) result.remaining.push_back(i);
  result.followed = static_cast<int32_t>(tracked_.size());
  return result;
}

}  // namespace

SnoopResult snoop_by_deletion(const FitState& s, const std::vector<PointStatistics>& blocks, long double alpha,
                              long double precision, int32_t max_steps, int32_t threads, long double sigma) {
  Snooper snooper(s, blocks, alpha, precision, threads, sigma);
  return snooper.run(max_steps);
}

SnoopResult snoop_by_refits(const FitState& s, long double alpha, long double precision, int32_t max_steps,
                            int32_t threads, long double sigma) {
  const auto tested = [&](const FitState& f) {
    SnoopFit out;
    out.points = f.point_blocks(threads);
    const FitForDiagnosis in{f.columns, f.r.data(), f.n, f.redundancy(), f.sum_of_squares, f.vx + 1, f.vy + 1};
    out.summary = test_points(in, alpha, out.points.data(), sigma);
    const int32_t r = f.redundancy();
    out.m0 = r > 0 ? std::sqrt(f.sum_of_squares / r) : 0.0L;
    return out;
  };
  const SnoopFit initial = tested(s);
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
                                                 {x1.data()}, {y1.data()}, {x2.data()}, {y2.data()}, precision,
                                                 next, RankRule::precision, threads);
    if (!r.ok()) {
      if (r.status == VEXFIT_E_NO_MEMORY) throw std::bad_alloc();
      return false;
    }
    out = tested(*next);
    return true;
  };
  return snoop(s.n, refit, max_steps, &initial);
}

}  // namespace vexfit
