// One complete transformation run, the work of the "WYKONAJ" button.
#pragma once

#include "apply/saved_fit.h"
#include "diagnosis/diagnosis_stage.h"
#include "run/frontend.h"
#include "points/name_index.h"
#include "points/point_tables.h"
#include "results/correction_choice.h"
#include "fit/run_settings.h"
#include "results/correction_summary.h"
#include "run/work_files.h"

namespace tp {

// The memory of all runs: the point tables and the name index, allocated
// once at full capacity.
struct RunWorkspace {
  explicit RunWorkspace(std::int32_t capacity = kMaxPoints) : tables(capacity), names(capacity) {}
  PointTables tables;
  NameIndex names;
};

// The program's own workspace, allocated at its first use.
RunWorkspace& programWorkspace();

enum class RunOutcome {
  Refused,    // an input list is missing: nothing opened, nothing written
  Busy,       // another run holds the working folder (reported in a message box)
  FileError,  // stopped by a file error, or by a lack of memory or another
              // failure of the program (reported in a message box)
  Completed,  // ended with "Koniec" (after a defect too)
};

struct RunOptions {
  int threads = 0;  // threads of the results stage: 0 = all cores, 1 = serial
  // When given, receives the fitted transformation after the results stage
  // of a run whose fit succeeded; left untouched by a run that stops
  // before (a defect, a file error).
  SavedFit* fitRecord = nullptr;
  DiagnosisOptions diagnosis{};  // exclusions, snooping and level of the point tests
  // When given, set to true when the run reached the solvability check:
  // from there on the run has used the settled model and degree, which the
  // main window's record then keeps (a run refused or stopped before it
  // leaves the record as it was).
  bool* reachedCheck = nullptr;
  // When given, receives what the analysis window shows of the run: its
  // set of control points and the analysis of its fit (after a defect too);
  // left untouched by a run that stops before matching.
  RunAnalysis* analysis = nullptr;
  // When given, receives the count of the transformed points outside the
  // control points' area (after the results stage; untouched before).
  Extrapolation* extrapolation = nullptr;
  // --correction, --mean-errors (not given: Hausbrandt, as specified).
  CorrectionRequest correction{};
  // --s_srs A --t_srs B: the primary coordinates converted from A into B
  // with PROJ (apply/crs_conversion.h) once xy1 is screened, before the
  // matching; the protocol says so in a line after its model line.  Both
  // empty: no conversion.
  std::string convertFrom{}, convertTo{};
  // When given, receives the verdict of the tolerances of the options on
  // the run's fit (left untouched by a run that stops before its results).
  ToleranceVerdict* verdict = nullptr;
  // When given, receives how far the correction moved the points that are
  // no control points (for the report).
  CorrectionSummary* correctionSummary = nullptr;
};

// Runs one transformation with the settled settings, the working file set
// (its exists flags as the main window recorded them) and the front end.
// Everything the stages read is settled before the first of them starts
// (the settings here, the exclusions from `wykluczone` and the options);
// no stage asks the front end for anything.
RunOutcome runTransformation(const SettledSettings& settings, const WorkFileSet& files, Frontend& frontend,
                             RunWorkspace& workspace, const RunOptions& options = {});
// The same with the program's workspace (allocated at the first run that
// gets that far: a lack of memory for it ends that run with its message).
RunOutcome runTransformation(const SettledSettings& settings, const WorkFileSet& files, Frontend& frontend,
                             const RunOptions& options = {});

}  // namespace tp
