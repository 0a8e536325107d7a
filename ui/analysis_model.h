// The control-point analysis behind the analysis window, without a window:
// the control points of the working folder, which of them the surveyor has
// switched off, and the fit of the others with the tests of each point.
//
// A switched-off point is no control point: the model is fitted to the
// others, and the point becomes a check point whose discrepancy (known
// secondary coordinates minus the transformed ones, with the Hausbrandt
// correction of the remaining control points) measures the accuracy
// independently of the fit.  The tests of the used points are those of
// vexfit_diagnose (leverage, leave-one-out residuals, the F(2, r - 2) test
// at level alpha); data snooping is vexfit_snoop.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fit/run_settings.h"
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
  // Check points (the switched-off ones): their number and the RMS of
  // the discrepancy lengths.
  std::int32_t checks = 0;
  long double checkRms = 0;
  // The other points of xy1 through the model (no correction), and the
  // correction field on a grid over the control points.
  std::vector<std::pair<long double, long double>> others;
  std::vector<CorrectionSample> field;
};

// The fit of the points not switched off, with the settings' model and
// degree.  Pure: safe to run on a worker thread with copies of its inputs.
AnalysisResult analyse(const std::vector<AnalysisPoint>& points, const std::vector<bool>& off,
                       const std::vector<OtherPoint>& others, const SettledSettings& settings, long double alpha);

// The control points of the working folder, found by the run's own input
// stages (reading, screening of repeats, matching), and the other points
// of xy1.  Returns an error text (Polish) or nothing.
std::optional<std::string> loadControlPoints(const WorkFileSet& files, std::vector<AnalysisPoint>& points,
                                             std::vector<OtherPoint>& others);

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

// The points that data snooping would switch off, in the order of removal
// (indices into points), among those not switched off yet.
std::vector<std::size_t> snoopedPoints(const std::vector<AnalysisPoint>& points, const std::vector<bool>& off,
                                       const SettledSettings& settings, long double alpha);

// The names of the switched-off points as the file `wykluczone` holds them
// (one name a line, CR LF, Windows-1250 bytes as read), after a comment
// line; names listed in `previous` (the file's earlier lines) that are no
// control point of these lists are kept, so that a save never drops a
// name the user wrote for another pair of lists.
std::string exclusionFileText(const std::vector<AnalysisPoint>& points, const std::vector<bool>& off,
                              const std::vector<std::string>& previous);

}  // namespace tp
