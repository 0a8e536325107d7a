#include "fit/fit_report.h"

#include "fit/control_point_listing.h"
#include "fit/parameter_report.h"
#include "vexfit.h"

namespace tp {

bool FitAndReport(PointTables& tables, const RunSettings& settings, const Unknowns& unknowns,
                  Report& channels, FitResult& result) {
  WriteControlPointListing(tables, settings, channels);

  // Every argument by pointer; each table with its highest index.
  const std::int32_t degree = settings.model == kIsometric ? -1 : settings.degree;
  const std::int32_t n = tables.controlCount;
  const std::int32_t high = tables.capacity();
  result = FitResult{};
  result.status = 0;
  auto fit = settings.model == kGeneralPolynomial ? &vexpoly : &vexconf;
  fit(&degree, &n, tables.transform.x, &high, tables.transform.y, &high, tables.secondary.x, &high,
      tables.secondary.y, &high, tables.vx, &high, tables.vy, &high, tables.fitVector, &high, &result.scale,
      &result.xo, &result.yo, &result.Xo, &result.Yo, &result.status);

  return ReportFitOutcome(tables.fitVector, result, settings, unknowns, channels);
}

}  // namespace tp
