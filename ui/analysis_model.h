// What the analysis window shows, without a window: the control points of
// the last run, which of them are switched off, and the figures of a fit
// of the others with the tests of each point.
//
// The window computes none of it by itself: it shows the run's analysis
// (diagnosis/diagnosis_stage.h: RunAnalysis), and when the surveyor
// switches points on or off it calls the run's own analysis of a fit
// (diagnosis/control_analysis.h) on the run's set with the new switches.
// A switched-off point is no control point: the model is fitted to the
// others, and the point becomes a check point whose discrepancy (known
// secondary coordinates minus the transformed ones, with the Hausbrandt
// correction of the remaining control points) measures the accuracy
// independently of the fit.  Only the pictures' extras are the window's:
// the other points where the model puts them and a grid of the
// correction field.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "diagnosis/diagnosis_stage.h"
#include "fit/run_settings.h"
#include "points/exclusions.h"
#include "run/work_files.h"

namespace tp {

// One control point: its name (bytes as in the lists) and coordinates in
// both systems.
struct AnalysisPoint {
  std::string name;
  long double x1 = 0, y1 = 0;  // primary system
  long double x2 = 0, y2 = 0;  // secondary system
};

// A point of xy1 that is no control point, for the picture.
struct OtherPoint {
  long double x1 = 0, y1 = 0;
};

enum class PointState { Used, Suspect, NoTest, Uncheckable, Off };

// The figures of one control point in the current fit.
struct AnalysisRow {
  PointState state = PointState::Used;
  // Used points: residuals (observed minus computed) and their length,
  // leverage h, leave-one-out residuals and their length, test statistic T.
  // Switched-off points: vx, vy, v hold the check-point discrepancy
  // (known minus transformed with the correction); the others are 0.
  long double vx = 0, vy = 0, v = 0;
  long double h = 0;
  long double loox = 0, looy = 0, loov = 0;
  long double t = 0;
};

// A sample of the Hausbrandt correction field, at a position of the
// secondary system.
struct CorrectionSample {
  long double x = 0, y = 0, dx = 0, dy = 0;
};

struct AnalysisResult {
  bool fitted = false;
  std::string failure;  // Polish, when not fitted
  std::vector<AnalysisRow> rows;  // in the order of the points
  // Of the used points: counts, redundancy, m0 and the figures of the
  // protocol's accuracy analysis.
  std::int32_t used = 0, unknowns = 0, redundancy = 0;
  long double m0 = 0, sx = 0, sy = 0, s = 0, smax = 0;
  std::int32_t smaxPoint = -1;  // index of the point with Smax
  // The tests.
  long double alpha = 0, critical = 0;
  bool testable = false;
  std::int32_t suspects = 0;
  // The points data snooping removes, in the order of removal (indices
  // into the points), and why it ended.
  std::vector<std::size_t> snooped;
  SnoopingEnd snoopingEnd = SnoopingEnd::Clean;
  bool snoopingProposed = false;  // false: the run applied it (--snoop), or no fit
  // Check points (the switched-off ones): their number and the RMS of
  // the discrepancy lengths.
  std::int32_t checks = 0;
  long double checkRms = 0;
  // The other points of xy1 through the model (no correction), and the
  // correction field on a grid over the control points.
  std::vector<std::pair<long double, long double>> others;
  std::vector<CorrectionSample> field;
  // The verdict of the analysis (UTF-8), as the top of Analiza.tra says it.
  std::string verdict;
};

// The model, degree and decimals of a run as the window names them
// (UTF-8): "Transformacja konforemna stopnia 1, precyzja wyników 0.0001".
std::string settingsText(const SettledSettings& settings);

// The points of a run's set, in its order, and its other points.
std::vector<AnalysisPoint> analysisPoints(const ControlPointSet& set);
std::vector<OtherPoint> otherPoints(const RunAnalysis& run);

// The figures of an analysis of the set (the run's, or one made for other
// switches), with the pictures' extras.
AnalysisResult resultOf(const ControlAnalysis& analysis, const ControlPointSet& set,
                        const std::vector<OtherPoint>& others, long double alpha);

// The fit of the candidates not switched off (`off`, one flag a point of
// the set) by the run's analysis, and its figures.  Pure: safe to run on a
// worker thread with copies of its inputs.
AnalysisResult analyse(const ControlPointSet& set, const std::vector<bool>& off, const std::vector<OtherPoint>& others,
                       const SettledSettings& settings, const TestSettings& tests);

// The switched-off set with undo and redo.
class ExclusionSet {
 public:
  // Every point on, or the given set; no steps to undo.
  void reset(std::size_t count);
  void reset(std::vector<bool> off);
  const std::vector<bool>& off() const { return off_; }
  std::size_t count() const { return off_.size(); }
  // Each change is one step of undo.
  void set(std::size_t point, bool off);
  void setMany(const std::vector<std::size_t>& points, bool off);
  void restoreAll();
  bool canUndo() const { return !undo_.empty(); }
  bool canRedo() const { return !redo_.empty(); }
  bool undo();
  bool redo();

 private:
  void change(std::vector<bool> next);
  std::vector<bool> off_;
  std::vector<std::vector<bool>> undo_, redo_;
};

// The exclusions of the window: the names listed in `previous` (the file's
// earlier lines) that are no control point of these lists, so that a save
// never drops a name the user wrote for another pair of lists, then the
// switched-off points.  The run given them excludes what the window shows.
ExclusionList windowExclusions(const std::vector<AnalysisPoint>& points, const std::vector<bool>& off,
                               const std::vector<std::string>& previous);

// The exclusions as the file `wykluczone` holds them (one name a line,
// CR LF, Windows-1250 bytes as read), after a comment line.
std::string exclusionFileText(const ExclusionList& exclusions);
std::string exclusionFileText(const std::vector<AnalysisPoint>& points, const std::vector<bool>& off,
                              const std::vector<std::string>& previous);

}  // namespace tp
