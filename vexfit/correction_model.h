// Post-transformation corrections: what every correction model offers.
//
// A correction is a vector field s(P) = (dx, dy) on the plane of the
// secondary system, fitted to the residuals v_i = (vx_i, vy_i) (observed
// minus computed, metres) of the n control points at their model positions
// P_i = (x2_i - vx_i, y2_i - vy_i), and added to the model value (X, Y) of
// every transformed point: Xk = X + dx, Yk = Y + dy.  Positions and
// corrections are in the length unit of the coordinates (metres).
//
// Models, one per file:
//   none                 s = 0                        (no_correction.h)
//   Hausbrandt           inverse squared distance mean (hausbrandt_correction.h)
//   collocation          least-squares collocation with an empirical
//                        covariance function           (collocation.h)
//   thin-plate spline    smoothing spline, smoothing by generalised
//                        cross-validation              (thin_plate_spline.h)
//
// Leave-one-out.  Each model is linear in the residuals for fixed
// positions and fixed constants (covariance function, smoothing): the
// correction at P_i fitted to every control point but i is
//   s_(i)(P_i) = sum_{j != i} W_ij v_j,
// with weights W that depend only on the positions and the constants.
// leave_one_out applies W to columns of values, which is what the
// cross-validation of correction_cross_validation.h needs (the residuals
// and the design columns of the transformation).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "control_index.h"

namespace vexfit {

// Stable numbers (they are saved with a transformation).
enum class CorrectionKind : int32_t {
  none = 0,
  hausbrandt = 1,
  collocation = 2,
  thin_plate_spline = 3,
};

// The residual field of the control points 0..n-1 (0-based).
struct ResidualField {
  std::vector<long double> px, py;  // model positions
  std::vector<long double> vx, vy;  // residuals
  int32_t size() const { return static_cast<int32_t>(px.size()); }
  // From rows 1..n of the tables of a fit (control_index.h).
  static ResidualField of(const ControlResiduals& cr);
};

// Why a model could not be fitted to a field.
enum class CorrectionDefect {
  none = 0,
  too_few_points,   // the model needs more control points
  collinear,        // the thin-plate spline needs positions not on one line
  too_many_points,  // beyond the size that the model's dense solve allows
  numerical,        // a factorisation failed (a field that is not finite)
  constants,        // constants given to a model are out of their range
};

class Correction {
 public:
  virtual ~Correction() = default;
  virtual CorrectionKind kind() const noexcept = 0;
  virtual int32_t size() const noexcept = 0;  // n, the control points

  // dx[k], dy[k] at the model values (X[k], Y[k]), k < count.  Thread-safe
  // (the model is immutable); NaN in, NaN out.
  virtual void correct(std::size_t count, const long double* X, const long double* Y,
                       long double* dx, long double* dy) const = 0;

  // Whether the model states the mean error of its correction.
  virtual bool has_mean_error() const noexcept { return false; }
  // The mean error of the correction in each coordinate (metres) at
  // (X[k], Y[k]); only for a model with has_mean_error.
  virtual void mean_error(std::size_t count, const long double* X, const long double* Y,
                          long double* m) const;

  // Leave-one-out weights applied to `columns` columns of n values each,
  // column-major (y[i + j n]): z[i + j n] = sum_{l != i} W_il y[l + j n].
  // false (z unspecified) when some control point is not predicted by the
  // others (e.g. an interpolating spline through 3 points).
  virtual bool leave_one_out(int32_t columns, const long double* y, long double* z) const = 0;
};

// The model's name in the program's option ("none", "hausbrandt",
// "collocation", "tps").
const char* correction_name(CorrectionKind k) noexcept;

// The outcome of fitting a model: the model, or why there is none.
struct CorrectionFit {
  std::unique_ptr<const Correction> model;
  CorrectionDefect defect = CorrectionDefect::none;
  bool ok() const { return model != nullptr; }
};

}  // namespace vexfit
