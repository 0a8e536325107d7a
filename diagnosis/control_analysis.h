// The analysis of a fit of the control points: the figures of its
// residuals, the tests of the points with data snooping, the check points
// and the parameters as surveyors read them.  The run computes it for its
// own fit (the protocol's block of excluded points, Analiza.tra); the
// analysis window shows the run's, and computes it by the same functions
// for the points the surveyor switches on and off.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "diagnosis/check_points.h"
#include "diagnosis/control_tests.h"
#include "diagnosis/point_reliability.h"
#include "diagnosis/surveyor_parameters.h"
#include "fit/fit_report.h"
#include "fit/residual_figures.h"
#include "fit/run_settings.h"
#include "fit/solvability.h"
#include "points/control_points.h"

namespace tp {

struct NamedSnoopingStep {
  PointName name;
  long double statistic = 0;
  long double m0After = 0;
  std::size_t candidate = 0;  // the candidate of the set removed
};

struct SnoopingReport {
  long double m0Initial = 0;
  std::vector<NamedSnoopingStep> steps;
  SnoopingEnd end = SnoopingEnd::Clean;
  bool applied = false;   // --snoop: the points removed are excluded from this run
};

struct ControlAnalysis {
  bool fitted = false;
  std::string failure;              // Polish, when the used points determine no model
  Unknowns unknowns;                // u and r of the used points
  FitResult fit;                    // with its handle when fitted
  std::vector<long double> vx, vy;  // residuals of the used points, rows 1..n (slot 0 unused)
  ResidualFigures figures;          // Sx, Sy, S, Smax, m0 as the protocol's analysis
  ControlTests tests;               // rows 1..n of the used points
  ReliabilityReport reliability;    // redundancy numbers, MDBs, condition
  SnoopingReport snooping;          // applied (--snoop) or proposed
  CheckPoints checks;               // the switched-off candidates
  SurveyorParameters parameters;
  std::vector<std::size_t> usedCandidates;  // row i (1..n) is candidate usedCandidates[i - 1]
};

// The analysis of the fit of the set's used candidates, given as the
// columns and residuals the fit was made on and left (rows 1..n, in the
// set's order), with the check points already measured (measureCheckPoints)
// and the snooping already applied, if any (then no proposal is made).
ControlAnalysis analyseFit(const ControlPointSet& set, const ControlColumns& used, const long double* vx,
                           const long double* vy, const FitResult& fit, const SettledSettings& settings,
                           const TestSettings& tests, CheckPoints checks, const SnoopingReport* applied = nullptr);

// Fits the set's used candidates (the run's one fit function), measures
// its check points and analyses the fit: what the analysis window shows
// for a set the surveyor has switched.
ControlAnalysis analyseControlPoints(const ControlPointSet& set, const SettledSettings& settings,
                                     const TestSettings& tests, int threads = 0);

// Data snooping of --snoop on the set's used candidates (before the run's
// tables are built): switches off the points it removes and returns the
// report of the removals.
SnoopingReport snoopControlPoints(ControlPointSet& set, const SettledSettings& settings, const TestSettings& tests);

// The Polish reason why used points determine no model.
std::string fitFailureText(vexfit_status status, std::int32_t used, std::int32_t unknowns);

}  // namespace tp
