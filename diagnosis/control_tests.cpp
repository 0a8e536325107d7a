#include "diagnosis/control_tests.h"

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

}  // namespace

ControlTests testFit(const FitResult& fit, long double alpha, std::int32_t snoopingSteps) {
  ControlTests t;
  const vexfit_fit* h = fit.handle.get();
  if (!h) return t;
  std::int32_t n = 0, r = 0;
  if (!succeeded(vexfit_fit_sizes(h, nullptr, nullptr, &n, nullptr, &r, nullptr)) || n < 1) return t;
  struct Row {
    long double leverage, looX, looY, statistic;
    int verdict;
  };
  std::vector<Row> rows(static_cast<std::size_t>(n));
  vexfit_diagnosis sum{};
  if (!succeeded(vexfit_diagnose(h, alpha, &sum, &rows[0].leverage, sizeof(Row), &rows[0].looX, sizeof(Row),
                                 &rows[0].looY, sizeof(Row), &rows[0].statistic, sizeof(Row), &rows[0].verdict,
                                 sizeof(Row), nullptr)) ||
      !succeeded(vexfit_fit_m0(h, &t.m0)))
    return t;
  t.alpha = sum.alpha;
  t.critical = sum.critical;
  t.df = sum.df;
  t.testable = sum.testable != 0;
  t.suspects = sum.suspects;
  t.points.reserve(rows.size());
  for (const Row& row : rows) t.points.push_back({row.leverage, row.looX, row.looY, row.statistic, verdictOf(row.verdict)});
  t.computed = true;
  if (sum.most_significant < 0 || snoopingSteps == 0) return t;

  const std::size_t cap = static_cast<std::size_t>(snoopingSteps > 0 ? snoopingSteps : n);
  std::vector<std::int32_t> removed(cap);
  std::vector<long double> statistic(cap), m0(cap);
  std::int32_t steps = 0;
  int stop = VEXFIT_SNOOP_CLEAN;
  if (!succeeded(vexfit_snoop(h, alpha, 0, snoopingSteps, removed.data(), statistic.data(), m0.data(), &steps,
                              &stop, nullptr))) {
    // No sequence: the tests stand, the snooping is said to have failed.
    t.snoopingEnd = SnoopingEnd::Failed;
    return t;
  }
  for (std::int32_t k = 0; k < steps; ++k) t.snooping.push_back({removed[k] + 1, statistic[k], m0[k]});
  t.snoopingEnd = stop == VEXFIT_SNOOP_UNDETERMINED ? SnoopingEnd::Undetermined
                  : stop == VEXFIT_SNOOP_LIMIT      ? SnoopingEnd::Limit
                                                    : SnoopingEnd::Clean;
  // The library stops as clean when no test is possible any more: each
  // removal takes two equations, and without r - 2 >= 1 there is no test.
  if (t.snoopingEnd == SnoopingEnd::Clean && steps > 0 && r - 2 * steps - 2 < 1) t.snoopingEnd = SnoopingEnd::NoTest;
  return t;
}

}  // namespace tp
