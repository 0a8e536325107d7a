// The outcome of the fit in the protocol: the second defect, or the
// general parameters, monitor line 7, the coefficient table with mean
// errors, the rotation components of degree 1 and the formula texts.
#pragma once

#include "fit/fit_report.h"
#include "fit/solvability.h"
#include "text/report.h"
#include "fit/run_settings.h"

namespace tp {

// The second defect: the protocol line, the error panel, the err.tra line.
void WriteSecondDefect(Report& channels);

// The report of a successful fit.
void WriteParameterReport(const FitResult& fit, const SettledSettings& settings, const Unknowns& unknowns,
                          Report& channels);

// A fit that failed (any status but VEXFIT_OK): the second defect, false.
// Otherwise the report, true.
bool ReportFitOutcome(const FitResult& fit, const SettledSettings& settings, const Unknowns& unknowns,
                      Report& channels);

}  // namespace tp
