#include "diagnosis/control_tests.h"

#include <cmath>

#include "fit/fit_handle.h"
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

}  // namespace

ControlTests testControlPoints(const long double* x1, const long double* y1, const long double* x2,
                               const long double* y2, std::int32_t n, const SettledSettings& settings,
                               long double alpha, std::int32_t snoopingSteps) {
  ControlTests t;
  const ptrdiff_t s = sizeof(long double);
  vexfit_fit* raw = nullptr;
  const vexfit_status created = vexfit_fit_create(libraryModel(settings.model), settings.degree, n, x1 + 1, s,
                                                  y1 + 1, s, x2 + 1, s, y2 + 1, s, 0, &raw, nullptr);
  const FitHandle h(raw);
  if (created != VEXFIT_OK) return t;
  struct Row {
    long double leverage, looX, looY, statistic;
    int verdict;
  };
  std::vector<Row> rows(static_cast<std::size_t>(n));
  vexfit_diagnosis sum{};
  if (n < 1 ||
      vexfit_diagnose(h.get(), alpha, &sum, &rows[0].leverage, sizeof(Row), &rows[0].looX, sizeof(Row), &rows[0].looY,
                      sizeof(Row), &rows[0].statistic, sizeof(Row), &rows[0].verdict, sizeof(Row)) != VEXFIT_OK ||
      vexfit_fit_m0(h.get(), &t.m0) != VEXFIT_OK)
    return t;
  t.alpha = sum.alpha;
  t.critical = sum.critical;
  t.df = sum.df;
  t.testable = sum.testable != 0;
  t.suspects = sum.suspects;
  t.points.reserve(rows.size());
  for (const Row& r : rows) t.points.push_back({r.leverage, r.looX, r.looY, r.statistic, verdictOf(r.verdict)});
  t.computed = true;
  if (sum.most_significant < 0) return t;

  const std::size_t cap = static_cast<std::size_t>(snoopingSteps >= 0 ? snoopingSteps : n);
  std::vector<std::int32_t> removed(cap);
  std::vector<long double> statistic(cap), m0(cap);
  std::int32_t steps = 0;
  int stop = VEXFIT_SNOOP_CLEAN;
  if (vexfit_snoop(h.get(), alpha, 0, snoopingSteps, removed.data(), statistic.data(), m0.data(), &steps, &stop) !=
      VEXFIT_OK)
    return t;
  for (std::int32_t k = 0; k < steps; ++k) t.snooping.push_back({removed[k] + 1, statistic[k], m0[k]});
  t.snoopingEnd = stop == VEXFIT_SNOOP_UNDETERMINED ? SnoopingEnd::Undetermined
                  : stop == VEXFIT_SNOOP_LIMIT      ? SnoopingEnd::Limit
                                                    : SnoopingEnd::Clean;
  return t;
}

ControlTests testControlPoints(const PointTables& tables, const SettledSettings& settings, long double alpha) {
  return testControlPoints(tables.transform.x, tables.transform.y, tables.secondary.x, tables.secondary.y,
                           tables.controlCount, settings, alpha);
}

}  // namespace tp
