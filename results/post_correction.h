// The post-transformation correction of a run that asks for one
// (--correction): every correction of the library fitted to the run's fit
// and cross-validated on the control points, each judged at the check
// points as well, the correction to use settled (the one asked for, or
// with `auto` the one with the smallest leave-one-out figure), and
// collocation's mean error of every transformed point.  A run that asks
// for nothing keeps the specified Hausbrandt correction and never builds
// this.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fit/fit_report.h"
#include "points/control_points.h"
#include "points/point_tables.h"
#include "results/correction_choice.h"
#include "vexfit_correction.h"

namespace tp {

// Control points up to which the corrections are compared (the
// cross-validation of every correction costs O(n^2) and more; collocation
// and the spline refuse larger fits anyway).
inline constexpr std::int32_t kLargestComparison = 5000;

struct CorrectionFigure {
  std::int32_t kind = VEXFIT_CORRECTION_HAUSBRANDT;
  bool fitted = false;      // the correction could be fitted
  bool validated = false;   // its leave-one-out figure exists
  std::string why;          // UTF-8: why it was not fitted or not validated
  long double looRms = 0;   // metres
  std::int32_t looPoints = 0;
  std::int32_t checkPoints = 0;  // check points that judged it (0: none)
  long double checkRms = 0;      // metres
  vexfit_correction_params params{};
};

// Collocation's correction of one transformed point with its mean error.
struct CorrectedPoint {
  long double Xk = 0, Yk = 0, dx = 0, dy = 0, dr = 0;
  long double mp = 0;  // of the position: sqrt(2) m, m that of each coordinate
};

class PostCorrection {
 public:
  // Fits and compares the corrections for the fit of rows 1..n of the
  // tables (the run's control points), with the switched-off candidates of
  // the set as check points.  Collocation and the spline are fitted on
  // threads of their own.  Throws std::bad_alloc.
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
  const std::vector<CorrectionFigure>& figures() const { return figures_; }
  const std::vector<std::string>& warnings() const { return warnings_; }

  // With collocation used: rows n+1..N of the transform table, their
  // correction and its mean error (NaN for a row with an invalid text).
  bool hasMeanErrors() const { return !points_.empty(); }
  const std::vector<CorrectedPoint>& meanErrors() const { return points_; }

 private:
  struct Handle;
  CorrectionRequest request_;
  std::vector<CorrectionFigure> figures_;
  std::vector<std::unique_ptr<Handle>> handles_;  // as figures_
  std::int32_t used_ = VEXFIT_CORRECTION_HAUSBRANDT;
  bool automatic_ = false;
  std::vector<std::string> warnings_;
  std::vector<CorrectedPoint> points_;
};

}  // namespace tp
