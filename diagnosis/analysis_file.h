// Analiza.tra: the analysis of the control points that every successful run
// writes beside its protocol (Windows-1250, CR LF, the field formats of the
// protocol).  Sections: the head; the parameters as surveyors read them
// (conformal degree 1, isometric); the table of the control points with
// their tests; the level, critical value and number of suspects; the
// data-snooping sequence; the check points; the transformed points
// outside the control points' area; the warnings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "diagnosis/control_analysis.h"
#include "diagnosis/extrapolated_points.h"
#include "diagnosis/conversion_check.h"
#include "diagnosis/model_comparison.h"
#include "diagnosis/tolerances.h"
#include "points/coordinate_conversion.h"
#include "fit/run_settings.h"
#include "points/control_points.h"

namespace tp {

struct AnalysisReport {
  std::string folder;  // UTF-8, as the protocol head shows it
  SettledSettings settings;
  ControlColumns used;                      // the names of the control points
  const ControlAnalysis* analysis = nullptr;  // of the run's fit of them
  std::vector<std::string> warnings;  // UTF-8
  // The section of the corrections of a run that asks for one (Windows-1250
  // lines ended by CR LF, results/correction_texts.h); empty otherwise.
  std::string corrections;
  // The transformed points outside the control points' area; null: no
  // such section.
  const Extrapolation* extrapolation = nullptr;
  // Sections of the options, each left out when null: the conversion of
  // the primary coordinates with its check, the comparison of the models,
  // the verdict of the tolerances.
  const ConversionRecord* conversion = nullptr;
  const ConversionCheck* conversionCheck = nullptr;
  const ModelComparison* comparison = nullptr;
  const ToleranceVerdict* verdict = nullptr;
};

// The lines of the section on the conversion (UTF-8): the systems, the
// operation with its accuracy, the PROJ version and the pipeline, one step
// a line.
std::vector<std::string> conversionLines(const ConversionRecord& record);

// The whole file (the sections of the options among them): Windows-1250 lines, each ended by CR LF.
std::string analysisText(const AnalysisReport& report);

// The level of a test as the file writes it: the decimals it needs and
// no trailing zeros ("0.001", "0.05", "0.0000001").
std::string alphaText(long double alpha);

}  // namespace tp
