#include "diagnosis/control_tests.h"

#include <cmath>
#include <new>

#include "vexfit2.h"

namespace tp {

namespace {

PointVerdict verdictOf(int v) {
  switch (v) {
    case VEXFIT_SUSPECT: return PointVerdict::Suspect;
    case VEXFIT_ACCEPTED: return PointVerdict::Accepted;
    case VEXFIT_UNCHECKABLE: return PointVerdict::Uncheckable;
    default: return PointVerdict::NoTest;
  }
}

// A failure of the library is no finding about the points: no memory is
// the program's, anything else leaves the tests not computed.
bool succeeded(vexfit_status s) {
  if (s == VEXFIT_E_NO_MEMORY) throw std::bad_alloc();
  return s == VEXFIT_OK;
}

struct Row {
  long double leverage, looX, looY, statistic;
  int verdict;
};

// The tests of every point at level alpha into rows (when given).
bool diagnose(const vexfit_fit* h, long double alpha, long double sigma, vexfit_diagnosis& sum, std::vector<Row>* rows,
              std::vector<int>* verdicts) {
  Row* r = rows ? rows->data() : nullptr;
  int* v = verdicts ? verdicts->data() : (r ? &r->verdict : nullptr);
  const ptrdiff_t vs = verdicts ? static_cast<ptrdiff_t>(sizeof(int)) : static_cast<ptrdiff_t>(sizeof(Row));
  return succeeded(vexfit_diagnose_sigma(h, alpha, sigma, &sum, r ? &r->leverage : nullptr, sizeof(Row),
                                         r ? &r->looX : nullptr, sizeof(Row), r ? &r->looY : nullptr, sizeof(Row),
                                         r ? &r->statistic : nullptr, sizeof(Row), v, vs, nullptr));
}

void addRobust(const vexfit_fit* h, ControlTests& t) {
  const std::size_t n = t.points.size();
  RobustTests& r = t.robust;
  r.method = t.settings.robust;
  r.alpha = t.snoopingAlpha;
  std::vector<long double> w(n), vx(n), vy(n), st(n);
  std::vector<int> out(n);
  vexfit_robust_summary sum{};
  constexpr ptrdiff_t s = sizeof(long double);
  const int method = r.method == RobustMethod::Huber ? VEXFIT_ROBUST_HUBER : VEXFIT_ROBUST_DANISH;
  if (!succeeded(vexfit_robust(h, method, t.settings.sigma, r.alpha, &sum, w.data(), s, vx.data(), s, vy.data(), s,
                               st.data(), s, out.data(), sizeof(int), nullptr)))
    return;
  r.computed = true;
  r.scale = sum.scale;
  r.iterations = sum.iterations;
  r.converged = sum.converged != 0;
  r.inliers = sum.inliers;
  r.redundancy = sum.redundancy;
  r.testable = sum.testable != 0;
  r.criticalIn = sum.critical_in;
  r.criticalOut = sum.critical_out;
  r.outliers = sum.outliers;
  r.points.resize(n);
  for (std::size_t i = 0; i < n; ++i) r.points[i] = {w[i], vx[i], vy[i], st[i], out[i] != 0};
}

}  // namespace

long double sidakLevel(long double alpha, std::int32_t m) {
  if (m <= 1) return alpha;
  return -std::expm1(std::log1p(-alpha) / m);
}

ControlTests testFit(const FitResult& fit, const TestSettings& settings, std::int32_t snoopingSteps) {
  ControlTests t;
  t.settings = settings;
  const vexfit_fit* h = fit.handle.get();
  if (!h) return t;
  std::int32_t n = 0, r = 0;
  if (!succeeded(vexfit_fit_sizes(h, nullptr, nullptr, &n, nullptr, &r, nullptr)) || n < 1) return t;
  std::vector<Row> rows(static_cast<std::size_t>(n));
  vexfit_diagnosis sum{};
  const long double sigma = settings.sigma;
  if (!diagnose(h, settings.alpha, sigma, sum, &rows, nullptr) || !succeeded(vexfit_fit_m0(h, &t.m0))) return t;
  t.alpha = sum.alpha;
  t.critical = sum.critical;
  t.df = sum.df;
  t.testable = sum.testable != 0;
  t.suspects = sum.suspects;
  t.points.reserve(rows.size());
  for (const Row& row : rows) {
    ControlPointTest p;
    p.leverage = row.leverage, p.looX = row.looX, p.looY = row.looY, p.statistic = row.statistic;
    p.verdict = verdictOf(row.verdict);
    t.points.push_back(p);
    t.tested += p.verdict == PointVerdict::Accepted || p.verdict == PointVerdict::Suspect;
  }
  t.computed = true;

  // The level of the whole set.
  vexfit_diagnosis set = sum;
  t.pointAlpha = settings.setAlpha > 0 ? sidakLevel(settings.setAlpha, t.tested) : settings.alpha;
  if (settings.setAlpha > 0 && t.testable) {
    std::vector<int> verdicts(static_cast<std::size_t>(n));
    if (!diagnose(h, t.pointAlpha, sigma, set, nullptr, &verdicts)) {
      t.computed = false;
      return t;
    }
    for (std::int32_t i = 0; i < n; ++i) t.points[i].setSuspect = verdicts[i] == VEXFIT_SUSPECT;
  } else {
    for (ControlPointTest& p : t.points) p.setSuspect = p.verdict == PointVerdict::Suspect;
  }
  t.setCritical = set.critical;
  t.setSuspects = set.suspects;
  t.snoopingAlpha = t.pointAlpha;

  if (settings.robust != RobustMethod::None) addRobust(h, t);

  if (set.most_significant < 0 || snoopingSteps == 0) return t;
  const std::size_t cap = static_cast<std::size_t>(snoopingSteps > 0 ? snoopingSteps : n);
  std::vector<std::int32_t> removed(cap);
  std::vector<long double> statistic(cap), m0(cap);
  std::int32_t steps = 0;
  int stop = VEXFIT_SNOOP_CLEAN;
  if (!succeeded(vexfit_snoop_sigma(h, t.snoopingAlpha, sigma, 0, snoopingSteps, removed.data(), statistic.data(),
                                    m0.data(), &steps, &stop, nullptr))) {
    // No sequence: the tests stand, the snooping is said to have failed.
    t.snoopingEnd = SnoopingEnd::Failed;
    return t;
  }
  for (std::int32_t k = 0; k < steps; ++k) t.snooping.push_back({removed[k] + 1, statistic[k], m0[k]});
  t.snoopingEnd = stop == VEXFIT_SNOOP_UNDETERMINED ? SnoopingEnd::Undetermined
                  : stop == VEXFIT_SNOOP_LIMIT      ? SnoopingEnd::Limit
                                                    : SnoopingEnd::Clean;
  // The library stops as clean when no test is possible any more: each
  // removal takes two equations, and the test needs r - 2 >= 1 (r >= 1
  // with an a-priori sigma).
  const std::int32_t left = r - 2 * steps - (sigma > 0 ? 0 : 2);
  if (t.snoopingEnd == SnoopingEnd::Clean && steps > 0 && left < 1) t.snoopingEnd = SnoopingEnd::NoTest;
  return t;
}

}  // namespace tp
