// Control-point listing, the fit through the transformation library and
// the parameter report.
#pragma once

#include <cstdint>
#include <vector>

#include "fit/fit_handle.h"
#include "fit/run_settings.h"
#include "fit/solvability.h"
#include "points/control_points.h"
#include "points/point_tables.h"
#include "text/report.h"

namespace tp {

// What the fit gives the later stages besides the residual columns vx, vy
// of the point tables: the centring, the coefficients in report order with
// their diagonal cofactors, the sum of squared residuals, and the fit
// itself for the transformation of the points.
struct FitResult {
  long double scale = 0, xo = 0, yo = 0, Xo = 0, Yo = 0;
  std::vector<long double> coefficients;
  std::vector<long double> cofactors;
  long double sumOfSquares = 0;
  // VEXFIT_OK, or the library's reason why the control points do not
  // determine the model.
  vexfit_status status = VEXFIT_OK;
  FitHandle handle;  // empty unless status is VEXFIT_OK
};

// Lists the control points, fits the model and writes the parameter report
// and monitor line 7.  Returns false after writing the second defect when
// the control points do not determine the model (a rank defect, fewer
// equations than unknowns, values that are not finite).  Throws
// std::bad_alloc when the library runs out of memory and std::runtime_error
// for any other failure of the library.
bool FitAndReport(PointTables& tables, const SettledSettings& settings, const Unknowns& unknowns,
                  Report& channels, FitResult& result);

// The fit alone, the one fit of control points in the program: the
// library's fit of rows 1..n of the columns, the residuals written into
// rows 1..n of vx, vy.  A defect leaves only result.status set; failures of
// the library throw as FitAndReport says.
void FitControlPoints(const ControlColumns& points, long double* vx, long double* vy,
                      const SettledSettings& settings, FitResult& result);
// The same on rows 1..controlCount of the tables (primary x1, y1 of the
// transform table, secondary x2, y2), the residuals into the tables' vx, vy.
void FitControlPoints(PointTables& tables, const SettledSettings& settings, FitResult& result);

}  // namespace tp
