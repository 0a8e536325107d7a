// No correction: s(P) = 0 everywhere.  The transformed points keep their
// model values, and a control point keeps its residual.
//
// Leave-one-out: W = 0, so the cross-validated error of a control point is
// its residual against the transformation fitted without it.
#pragma once

#include "correction_model.h"

namespace vexfit {

class NoCorrection final : public Correction {
 public:
  explicit NoCorrection(int32_t n) : n_(n) {}
  CorrectionKind kind() const noexcept override { return CorrectionKind::none; }
  int32_t size() const noexcept override { return n_; }
  void correct(std::size_t count, const long double* X, const long double* Y, long double* dx,
               long double* dy) const override;
  bool leave_one_out(int32_t columns, const long double* y, long double* z) const override;

 private:
  int32_t n_;
};

}  // namespace vexfit
