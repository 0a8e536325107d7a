// The analysis of the control points within a run: exclusions and check
// points, the tests of the points, the warnings on the input and the file
// Analiza.tra.  The run driver calls its steps; without exclusions
// nothing of the specified outputs changes.
#pragma once

#include <future>
#include <string>
#include <vector>

#include "diagnosis/analysis_file.h"
#include "diagnosis/control_analysis.h"
#include "diagnosis/extrapolated_points.h"
#include "diagnosis/conversion_check.h"
#include "diagnosis/list_scan.h"
#include "diagnosis/model_comparison.h"
#include "diagnosis/tolerances.h"
#include "fit/fit_report.h"
#include "fit/run_settings.h"
#include "fit/solvability.h"
#include "points/control_points.h"
#include "points/coordinate_conversion.h"
#include "points/exclusions.h"
#include "points/name_index.h"
#include "points/point_tables.h"
#include "text/output_file.h"
#include "text/report.h"

namespace tp {

struct DiagnosisOptions {
  ExclusionList exclude;           // --exclude, for this run
  // False: `exclude` is the whole set and the file `wykluczone` is not
  // read (the set of the analysis window, given as it stands there).
  bool exclusionFile = true;
  bool snoop = false;              // --snoop: exclude the points that data snooping removes
  long double alpha = 0.001L;      // --alpha
  long double setAlpha = 0.01L;    // --set-alpha: the whole set's level of snooping (0: alpha)
  long double sigma = 0;           // --sigma: a-priori sigma of a coordinate, metres (0: none)
  RobustMethod robust = RobustMethod::None;  // --robust
  TestSettings tests() const {
    TestSettings t;
    t.alpha = alpha, t.setAlpha = setAlpha, t.sigma = sigma, t.robust = robust;
    return t;
  }
  // --margin: of the control points' area the transformed points are
  // counted against (diagnosis/extrapolated_points.h), metres; negative:
  // the default, 5 % of the control points' diameter.
  long double margin = -1;
  // --no-extrapolation: a point outside that area makes the run end with
  // an error (its files are written all the same; runHeadless says so).
  bool extrapolationIsError = false;
  // False: the stage does nothing at all (no exclusion, no Analiza.tra);
  // the benchmark measures the run without it so.
  bool enabled = true;
  Tolerances tolerances;           // --tolerance: the verdict in Analiza.tra
  bool compare = false;            // --compare: the comparison of the models in Analiza.tra
};

// Shown paths of the files the stage reads and writes.
struct DiagnosisPaths {
  std::string folder;       // as the protocol head shows it
  std::string exclusions;   // <folder>\wykluczone
  std::string analysis;     // <folder>\Analiza.tra
};

DiagnosisPaths diagnosisPaths(const std::string& folder);

// What a run leaves for the analysis window: its settled settings, its set
// of control points, the other points of xy1 and the analysis of its fit
// (not fitted after a defect, with the reason).
struct RunAnalysis {
  SettledSettings settings;
  long double alpha = 0.001L;
  TestSettings tests;  // alpha among them
  ControlPointSet set;
  std::vector<std::pair<long double, long double>> others;  // x1, y1 of the other valid points of xy1
  ControlAnalysis analysis;
  std::vector<std::string> warnings;  // of the run (UTF-8)
  // The conversion of the primary coordinates (--s_srs/--t_srs; not
  // recorded without it) and how far it alone puts the candidates.
  ConversionRecord conversion;
  ConversionCheck conversionCheck;
  // The tolerances and their verdict on the analysis (state None without
  // tolerances); the comparison of the models (--compare).
  Tolerances tolerances;
  ToleranceVerdict verdict;
  bool compared = false;
  ModelComparison comparison;
  // Every excluded name (Windows-1250 bytes) with the reason (UTF-8), in
  // the order they were settled: the file, the options, data snooping.
  std::vector<std::pair<std::string, std::string>> exclusions;
};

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

  // After both lists are screened: the warnings on the lists, and the run's
  // one set of control points (matching with the exclusions switched off),
  // with the points that data snooping removes switched off too (--snoop).
  // The tables are not changed; BuildControlTables makes the ControlTable
  // from the set.  The stage keeps the set (its work in the background
  // reads it) for as long as it lives.
  const ControlPointSet& controlPoints(const PointTables& tables, NameIndex& index, const SettledSettings& settings);

  // After the primary coordinates were converted (--s_srs/--t_srs): the
  // operation, for Analiza.tra and the run's analysis.
  void conversionDone(const ConversionRecord& record) { conversion_ = record; }

  // After the first defect: says so when the exclusions took the points
  // the model would have needed.
  void afterDefect(const Unknowns& unknowns);

  // After the accuracy analysis: measures the check points; when points
  // are excluded, writes their block to the protocol.  Starts the tests of
  // the points and the checks of the orientation on a thread of their own,
  // beside the results stage (both only read the tables and the set),
  // which also compose the text of Analiza.tra.
  void afterAnalysis(const PointTables& tables, const SettledSettings& settings, const FitResult& fit,
                     Report& protocol, int threads);

  // Before afterAnalysis, in a run that asks for a correction: the section
  // of Analiza.tra that compares the corrections (Windows-1250, CR LF) and
  // the warnings of the correction.
  void addCorrections(std::string section, const std::vector<std::string>& warnings);

  // After the result files: waits for the tests and the text of
  // Analiza.tra, and takes the warnings of the fit.
  void afterResults();

  // After the result files: writes the text of Analiza.tra into file
  // (the run's output, put in place with the five others) when the run
  // reached its end.  False after a defect: the run then has no
  // Analiza.tra, and one of an earlier run goes, as it would not belong
  // to the protocol beside it.
  bool writeAnalysis(OutputFile& file);

  // The verdict of the tolerances on the run's fit (after afterResults;
  // state None without tolerances or without a fit).
  ToleranceVerdict verdict() const;

  // The warnings found so far (UTF-8), for the front end.
  const std::vector<std::string>& warnings() const { return warnings_; }
  bool excludes() const { return !excluded_.empty(); }
  // The transformed points outside the control points' area (after
  // afterResults; nothing counted before, or after a defect).
  const Extrapolation& extrapolation() const { return extrapolation_; }

  // The run's analysis for the analysis window (after afterResults, or
  // after a defect): a copy of the set, the other points of the tables and
  // the analysis of the fit.
  RunAnalysis runAnalysis(const PointTables& tables, const SettledSettings& settings, const FitResult* fit) const;

 private:
  DiagnosisPaths paths_;
  DiagnosisOptions options_;
  ExclusionList excluded_;  // the settled names, then those snooping removed
  std::size_t fromFile_ = 0, fromOptions_ = 0;  // of excluded_: the file's, then the options' names
  ControlPointSet set_;
  SnoopingReport applied_;  // the snooping of --snoop
  bool snooped_ = false;
  ListScanner scan1_, scan2_;
  bool commaLines_ = false;  // decimal-comma lines in either list
  std::vector<std::string> warnings_;
  std::string analysis_;  // Windows-1250, empty until afterResults
  std::string corrections_;  // the section of addCorrections
  CheckPoints checks_;
  ControlColumns used_;
  struct Background {
    std::vector<std::string> warnings;  // of the orientation and of the snooping
    ControlAnalysis analysis;
    bool compared = false;
    ModelComparison comparison;
    std::string text;                   // Analiza.tra
    Extrapolation extrapolation;
  };
  std::future<Background> background_;
  ControlAnalysis analysed_;  // after afterResults
  Extrapolation extrapolation_;  // after afterResults
  bool compared_ = false;
  ModelComparison comparison_;
  ConversionRecord conversion_;
};

}  // namespace tp
