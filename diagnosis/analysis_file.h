// Analiza.tra: the analysis of the control points that every successful run
// writes beside its protocol (Windows-1250, CR LF, the field formats of the
// protocol).  Sections: the head; the parameters as surveyors read them
// (conformal degree 1, isometric); the table of the control points with
// their tests; the level, critical value and number of suspects; the
// data-snooping sequence; the check points; the warnings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "diagnosis/check_points.h"
#include "diagnosis/control_tests.h"
#include "diagnosis/surveyor_parameters.h"
#include "fit/run_settings.h"
#include "fit/solvability.h"
#include "points/point_tables.h"

namespace tp {

struct NamedSnoopingStep {
  PointName name;
  long double statistic = 0;
  long double m0After = 0;
};

struct SnoopingReport {
  long double m0Initial = 0;
  std::vector<NamedSnoopingStep> steps;
  SnoopingEnd end = SnoopingEnd::Clean;
  bool applied = false;   // --snoop: the points removed are excluded from this run
};

struct AnalysisReport {
  std::string folder;  // UTF-8, as the protocol head shows it
  SettledSettings settings;
  Unknowns unknowns;
  const PointTables* tables = nullptr;  // names, vx, vy of the control points
  ControlTests tests;
  SurveyorParameters parameters;
  SnoopingReport snooping;
  const CheckPoints* checks = nullptr;
  std::vector<std::string> warnings;  // UTF-8
};

// The whole file: Windows-1250 lines, each ended by CR LF.
std::string analysisText(const AnalysisReport& report);

// The snooping sequence of the tests, with the names of the rows.
SnoopingReport snoopingOf(const ControlTests& tests, const PointTables& tables);

}  // namespace tp
