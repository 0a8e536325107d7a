#include "fit/fit_report.h"

#include "fit/control_point_listing.h"
#include "fit/library_status.h"
#include "fit/parameter_report.h"

namespace tp {

namespace {

// The failures that mean the control points cannot determine the model;
// every other failure is one of the program or of the machine.
bool isDefect(vexfit_status s) {
  return s == VEXFIT_E_RANK_DEFECT || s == VEXFIT_E_TOO_FEW_POINTS || s == VEXFIT_E_NOT_FINITE;
}

void check(vexfit_status s) { checkLibrary(s, "dopasowanie nie powiodło się"); }

}  // namespace

void FitControlPoints(const ControlColumns& points, long double* vx, long double* vy,
                      const SettledSettings& settings, FitResult& result) {
  result = FitResult{};
  const int model = libraryModel(settings.model);
  const std::int32_t n = points.n;
  constexpr std::ptrdiff_t step = sizeof(long double);
  // Rows 1..n of the columns; precision 0 lets the library take the
  // coordinates' uncertainty from the decimals they were written with.
  vexfit_fit* raw = nullptr;
  const vexfit_status s = vexfit_fit_create(model, settings.degree, n, &points.x1[1], step, &points.y1[1], step,
                                            &points.x2[1], step, &points.y2[1], step, 0.0L, &raw, nullptr,
                                            nullptr);
  FitHandle handle(raw);
  if (isDefect(s)) {
    result.status = s;
    return;
  }
  check(s);
  int count = 0;
  check(vexfit_fit_sizes(handle.get(), nullptr, nullptr, nullptr, nullptr, nullptr, &count));
  result.coefficients.resize(static_cast<std::size_t>(count));
  result.cofactors.resize(static_cast<std::size_t>(count));
  check(vexfit_fit_coefficients(handle.get(), result.coefficients.data(), count));
  check(vexfit_fit_cofactors(handle.get(), result.cofactors.data(), count));
  check(vexfit_fit_sum_of_squares(handle.get(), &result.sumOfSquares));
  check(vexfit_fit_centring(handle.get(), &result.scale, &result.xo, &result.yo, &result.Xo, &result.Yo));
  check(vexfit_fit_residuals(handle.get(), &vx[1], step, &vy[1], step));
  result.handle = std::move(handle);
}

void FitControlPoints(PointTables& tables, const SettledSettings& settings, FitResult& result) {
  FitControlPoints(controlColumns(tables), tables.vx, tables.vy, settings, result);
}

bool FitAndReport(PointTables& tables, const SettledSettings& settings, const Unknowns& unknowns,
                  Report& channels, FitResult& result) {
  WriteControlPointListing(tables, settings, channels);
  FitControlPoints(tables, settings, result);
  return ReportFitOutcome(result, settings, unknowns, channels);
}

}  // namespace tp
