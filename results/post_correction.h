// The post-transformation correction of a run that asks for one
// (--correction): the corrections compared on the run's fit
// (correction_comparison.h: the one asked for beside none and Hausbrandt,
// or with `auto` and --compare-corrections every one), the correction to
// use settled (the one asked for, or with `auto` the one with the smallest
// leave-one-out figure), and collocation's mean errors: of the control
// points and the check points for Analiza.tra, and of every other
// transformed point only for the file that asks for them (--mean-errors:
// n^2 / 2 multiply-adds a point).  A run that asks for nothing keeps the
// specified Hausbrandt correction and never builds this.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fit/fit_report.h"
#include "points/control_points.h"
#include "points/point_tables.h"
#include "results/correction_choice.h"
#include "results/correction_comparison.h"
#include "vexfit_correction.h"

namespace tp {

// Collocation's correction of one transformed point with its mean error.
struct CorrectedPoint {
  long double Xk = 0, Yk = 0, dx = 0, dy = 0, dr = 0;
  long double mp = 0;  // of the position: sqrt(2) m, m that of each coordinate
};

// A check point with collocation's correction and its mean error, and the
// length of its discrepancy (known minus transformed with the correction).
struct CorrectedCheckPoint {
  PointName name;
  CorrectedPoint point;
  long double v = 0;
};

class PostCorrection {
 public:
  // Compares the corrections for the fit of rows 1..n of the tables (the
  // run's control points), with the switched-off candidates of the set as
  // check points.  threads as the results stage's (1: every fit and sum
  // on the calling thread).  Throws std::bad_alloc.
  PostCorrection(const CorrectionRequest& request, const FitResult& fit, const PointTables& tables,
                 const ControlPointSet& set, int threads);
  ~PostCorrection();
  PostCorrection(const PostCorrection&) = delete;
  PostCorrection& operator=(const PostCorrection&) = delete;

  const CorrectionRequest& request() const { return request_; }
  std::int32_t usedKind() const { return used_; }
  // The correction used was chosen by the smallest leave-one-out figure.
  bool chosenAutomatically() const { return automatic_; }
  // What the results stage transforms through: nullptr when the correction
  // used is Hausbrandt (the specified path, bit for bit).
  const vexfit_correction* transformHandle() const;
  // The correction used (also Hausbrandt), for the saved transformation.
  const vexfit_correction* usedHandle() const;
  // none, Hausbrandt, collocation, spline.
  const std::vector<CorrectionFigure>& figures() const { return comparison_->figures(); }
  // Whether every correction was compared (auto, --compare-corrections).
  bool comparedAll() const { return all_; }
  const std::vector<std::string>& warnings() const { return warnings_; }

  // With collocation used: the control points (rows 1..n of the transform
  // table, at their model positions) and the check points, with their
  // correction and its mean error.
  bool hasMeanErrors() const { return used_ == VEXFIT_CORRECTION_COLLOCATION; }
  const std::vector<CorrectedPoint>& controlMeanErrors() const { return controls_; }
  const std::vector<CorrectedCheckPoint>& checkMeanErrors() const { return checks_; }
  // With collocation used and the file asked for (--mean-errors): rows
  // n+1..N of the transform table (NaN for a row with an invalid text).
  const std::vector<CorrectedPoint>& meanErrors() const { return points_; }

 private:
  CorrectionRequest request_;
  std::unique_ptr<CorrectionComparison> comparison_;
  bool all_ = false;
  std::int32_t used_ = VEXFIT_CORRECTION_HAUSBRANDT;
  bool automatic_ = false;
  std::vector<std::string> warnings_;
  std::vector<CorrectedPoint> controls_, points_;
  std::vector<CorrectedCheckPoint> checks_;
};

}  // namespace tp
