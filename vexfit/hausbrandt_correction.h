// The Hausbrandt correction as a correction model (correction_model.h):
// the residual field interpolated with inverse squared distances,
//   s(P) = sum w_i v_i / sum w_i,  w_i = 1 / |P - P_i|^2,
// exactly v_i at a control position.  The figures are those of
// hausbrandt.h (the 80-bit computation of the table entries) bit for bit,
// or with fast_sums those of the batch correction (correction_batch.h,
// within 1e-9 m of them).  The weighting of residuals by inverse squared
// distances is the one named after S. Hausbrandt in Polish surveying
// practice.
//
// Leave-one-out weights: W_ij = w_ij / sum_{l != i} w_il, w_ij = 1 / d_ij^2,
// d_ij = |P_i - P_j|; where other control positions coincide with P_i
// (within the tolerance of control_index.h) the mean of their residuals,
// and where every weight underflows the plain mean, as the correction
// itself does.  In double (the figures of a cross-validation need no
// more): O(n^2) per column.
#pragma once

#include <vector>

#include "control_index.h"
#include "correction_model.h"
#include "correction_sums.h"

namespace vexfit {

class HausbrandtCorrection final : public Correction {
 public:
  // Copies rows 1..n of the tables.
  explicit HausbrandtCorrection(const ControlResiduals& cr, bool fast_sums = false);
  ~HausbrandtCorrection() override;

  CorrectionKind kind() const noexcept override { return CorrectionKind::hausbrandt; }
  int32_t size() const noexcept override { return n_; }
  void correct(std::size_t count, const long double* X, const long double* Y, long double* dx,
               long double* dy) const override;
  bool leave_one_out(int32_t columns, const long double* y, long double* z) const override;

 private:
  ControlResiduals tables() const { return {n_, x2_.data(), y2_.data(), vx_.data(), vy_.data()}; }

  int32_t n_ = 0;
  std::vector<long double> x2_, y2_, vx_, vy_;  // rows 1..n, element 0 unused
  std::unique_ptr<const ControlIndex> index_;
  SumsKernel kernel_ = nullptr;  // fast sums, or nullptr for the 80-bit way
};

}  // namespace vexfit
