// The post-transformation corrections of one fit of control points side by
// side: each correction asked for fitted to the fit's residuals,
// cross-validated on the control points (leave-one-out, in closed form:
// vexfit_correction.h) and judged at the check points, the candidates of
// the set that are switched off.  The run compares them in Analiza.tra and
// the analysis window shows them for the points the surveyor switches.
//
// Which corrections are fitted is the caller's: none and Hausbrandt cost
// O(n) to fit and O(n^2) to cross-validate, collocation and the spline
// solve dense n x n systems (O(n^3)), so a run that names its correction
// fits only that one beside the two cheap ones, and only a comparison of
// all (`auto`) fits every one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "points/control_points.h"
#include "vexfit_correction.h"

namespace tp {

// Control points up to which the corrections are cross-validated (the
// cross-validation of every correction costs O(n^2) and more; collocation
// and the spline refuse larger fits anyway).
inline constexpr std::int32_t kLargestComparison = 5000;

// The kinds in the order of the tables: none, Hausbrandt, collocation,
// spline (the simpler first, which takes a tie).
inline constexpr std::int32_t kCorrectionKinds[] = {VEXFIT_CORRECTION_NONE, VEXFIT_CORRECTION_HAUSBRANDT,
                                                    VEXFIT_CORRECTION_COLLOCATION, VEXFIT_CORRECTION_TPS};

struct CorrectionFigure {
  std::int32_t kind = VEXFIT_CORRECTION_HAUSBRANDT;
  bool asked = false;       // fitted for this comparison (false: left out, nothing else holds)
  bool fitted = false;      // the correction could be fitted
  bool validated = false;   // its leave-one-out figure exists
  std::string why;          // UTF-8: why it was not fitted or not validated
  long double looRms = 0;   // metres
  std::int32_t looPoints = 0;
  std::int32_t checkPoints = 0;  // check points that judged it (0: none)
  long double checkRms = 0;      // metres
  vexfit_correction_params params{};
};

// A check point of the comparison: a switched-off candidate.
struct ComparisonCheckPoint {
  std::size_t candidate = 0;  // in the set
  long double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

class CorrectionComparison {
 public:
  // Fits the kinds asked for (VEXFIT_CORRECTION_*) to `fit`, the fit of
  // the set's used candidates, each with its cross-validation and its
  // check points on a thread of its own (all on the calling thread when
  // serial, and the library's fits then on it too).  A correction that
  // cannot be fitted or validated says why in its figure.  Throws
  // std::bad_alloc.
  CorrectionComparison(const vexfit_fit* fit, const ControlPointSet& set, const std::vector<std::int32_t>& kinds,
                       bool serial);
  ~CorrectionComparison();
  CorrectionComparison(const CorrectionComparison&) = delete;
  CorrectionComparison& operator=(const CorrectionComparison&) = delete;

  // One figure for every kind, in the order of kCorrectionKinds.
  const std::vector<CorrectionFigure>& figures() const { return figures_; }
  const CorrectionFigure& figure(std::int32_t kind) const;
  // The fitted correction of a kind; nullptr when it was not asked for or
  // could not be fitted.
  const vexfit_correction* handle(std::int32_t kind) const;
  const std::vector<ComparisonCheckPoint>& checkPoints() const { return checks_; }
  // The kind with the smallest leave-one-out figure, -1 when none has one.
  // Figures within 1e-9 relative of each other (the same figure rounded
  // along another path) are a tie, taken by the simpler correction.
  std::int32_t smallestLoo() const;

 private:
  struct Handle;
  std::vector<CorrectionFigure> figures_;
  std::vector<std::unique_ptr<Handle>> handles_;  // as figures_
  std::vector<ComparisonCheckPoint> checks_;
};

// Why the library could not fit a correction (UTF-8).
std::string correctionFailure(vexfit_status status, std::int32_t kind);

}  // namespace tp
