// The analysis of the control points within a run: exclusions and check
// points, the tests of the points, the warnings on the input and the file
// Analiza.tra.  The run driver calls its three steps; without exclusions
// nothing of the specified outputs changes.
#pragma once

#include <future>
#include <string>
#include <vector>

#include "diagnosis/analysis_file.h"
#include "diagnosis/check_points.h"
#include "diagnosis/list_scan.h"
#include "fit/fit_report.h"
#include "fit/run_settings.h"
#include "fit/solvability.h"
#include "points/exclusions.h"
#include "points/point_tables.h"
#include "text/report.h"

namespace tp {

struct DiagnosisOptions {
  ExclusionList exclude;           // --exclude, for this run
  // False: `exclude` is the whole set and the file `wykluczone` is not
  // read (the set of the analysis window, given as it stands there).
  bool exclusionFile = true;
  bool snoop = false;              // --snoop: exclude the points that data snooping removes
  long double alpha = 0.001L;      // --alpha
  // False: the stage does nothing at all (no exclusion, no Analiza.tra);
  // the benchmark measures the run without it so.
  bool enabled = true;
};

// Shown paths of the files the stage reads and writes.
struct DiagnosisPaths {
  std::string folder;       // as the protocol head shows it
  std::string exclusions;   // <folder>\wykluczone
  std::string analysis;     // <folder>\Analiza.tra
};

DiagnosisPaths diagnosisPaths(const std::string& folder);

class DiagnosisStage {
 public:
  // Settles the exclusions of the run: the names of `wykluczone` (unless
  // the options give the whole set) and those of the options.  Throws
  // FileError when `wykluczone` exists but cannot be read.
  DiagnosisStage(DiagnosisPaths paths, DiagnosisOptions options);

  // What the reader of xy1 (list 1) or xy2 (list 2) shows the stage.
  PointLineObserver* listObserver(int list) {
    if (!options_.enabled) return nullptr;
    return list == 1 ? &scan1_ : &scan2_;
  }

  // After both lists are screened, before matching: the warnings on the
  // lists, adds the points that data snooping removes (--snoop), and takes
  // the excluded points out of the secondary table as check points.
  void beforeMatching(PointTables& tables, const SettledSettings& settings);

  // After the accuracy analysis: transforms the check points; when points
  // are excluded, writes their block to the protocol.  Starts the tests of
  // the points and the checks of the orientation on a thread of their own,
  // beside the results stage (both only read the tables), which also
  // compose the text of Analiza.tra.
  void afterAnalysis(const PointTables& tables, const SettledSettings& settings, const Unknowns& unknowns,
                     const FitResult& fit, Report& protocol);

  // After the result files: waits for the tests and the text of
  // Analiza.tra, and takes the warnings of the fit.
  void afterResults();

  // After the five outputs are complete: writes Analiza.tra when the run
  // reached its end, whole or not at all, and removes an earlier one after a
  // defect (so that it always belongs to the protocol beside it).  A failure is no failure of the
  // run (the specified outputs are complete): it becomes a warning.
  void writeAnalysis();

  // The warnings found so far (UTF-8), for the front end.
  const std::vector<std::string>& warnings() const { return warnings_; }
  const CheckPoints& checkPoints() const { return checks_; }
  bool excludes() const { return !excluded_.empty(); }

 private:
  DiagnosisPaths paths_;
  DiagnosisOptions options_;
  ExclusionList excluded_;
  CheckPoints checks_;
  SnoopingReport applied_;  // the snooping of --snoop
  bool snooped_ = false;
  ListScanner scan1_, scan2_;
  std::vector<std::string> warnings_;
  std::string analysis_;  // Windows-1250, empty until afterResults
  struct Background {
    std::vector<std::string> warnings;  // of the orientation
    std::string text;                   // Analiza.tra
  };
  std::future<Background> background_;
};

}  // namespace tp
