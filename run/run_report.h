// What the report of a run shows (--report, "Raport PDF..." of the
// windows), gathered from the run: nothing here is computed again except
// the text of the date.  The report itself is drawn by the windows' layer
// (ui/run_report_pdf.h), the only one with a painter.
#pragma once

#include <string>

#include "apply/saved_fit.h"
#include "diagnosis/diagnosis_stage.h"
#include "results/correction_summary.h"
#include "run/work_files.h"

namespace tp {

struct RunReport {
  std::string folder;   // the working folder (UTF-8)
  std::string object;   // the job's name; the folder's last part when not given
  std::string author;   // the surveyor (--author, promerix.ini: wykonawca)
  std::string date;     // local time of the report, "2026-12-26 04:50"
  std::string program;  // "transformacja 5.0.0"
  bool errorPanel = false;  // the run found invalid coordinates (err.tra)
  RunAnalysis run;      // the points, the analysis, the conversion, the verdict, the comparison
  SavedFit fit;         // the parameters with their mean errors, the digests of xy1 and xy2
  CorrectionSummary correction;  // the Hausbrandt correction of the other points
};

// The report's texts completed: object (the folder's last part when
// empty), date (now), program; the digests of xy1 and xy2 (SHA-256 of the
// files the run read, as the saved transformation has them).  Throws
// ApplyError (3) when a list cannot be read for its digest.
void completeRunReport(RunReport& report, const WorkFileSet& files);

}  // namespace tp
