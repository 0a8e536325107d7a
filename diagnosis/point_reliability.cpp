#include "diagnosis/point_reliability.h"

#include <new>

#include "vexfit2.h"

namespace tp {

namespace {

bool succeeded(vexfit_status s) {
  if (s == VEXFIT_E_NO_MEMORY) throw std::bad_alloc();
  return s == VEXFIT_OK;
}

}  // namespace

ReliabilityReport assessReliability(const FitResult& fit, long double alpha, long double sigma) {
  ReliabilityReport rep;
  const vexfit_fit* h = fit.handle.get();
  if (!h) return rep;
  std::int32_t n = 0;
  if (!succeeded(vexfit_fit_sizes(h, nullptr, nullptr, &n, nullptr, nullptr, nullptr)) || n < 1) return rep;
  std::vector<PointReliabilityRow> rows(static_cast<std::size_t>(n));
  vexfit_reliability sum{};
  const ptrdiff_t stride = sizeof(PointReliabilityRow);
  if (succeeded(vexfit_point_reliability(h, alpha, kReliabilityPower, sigma, &sum, &rows[0].redundancy, stride,
                                         &rows[0].redundancyMin, stride, &rows[0].mdb, stride, &rows[0].mdbX,
                                         stride, &rows[0].mdbY, stride, nullptr))) {
    rep.computed = true;
    rep.alpha = sum.alpha;
    rep.power = sum.power;
    rep.sigma0 = sum.sigma;
    rep.sigmaKnown = sum.sigma_known != 0;
    rep.noncentrality = sum.noncentrality;
    for (PointReliabilityRow& row : rows) {
      row.weak = row.redundancyMin < kWeakRedundancy;
      rep.weak += row.weak ? 1 : 0;
    }
    rep.points = std::move(rows);
  }
  std::int32_t weakest = -1;
  if (succeeded(vexfit_fit_condition(h, &rep.condition, &weakest, &rep.weakestLeverage, nullptr))) {
    rep.conditioned = true;
    rep.weakestRow = weakest + 1;
  }
  if (sigma > 0) {
    vexfit_variance_test t{};
    if (succeeded(vexfit_test_variance(h, sigma, alpha, &t)) && t.testable)
      rep.global = {true, t.statistic, t.lower, t.upper, t.p_value, t.accepted != 0};
  }
  return rep;
}

}  // namespace tp
