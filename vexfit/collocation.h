// Least-squares collocation of the residual field (correction_model.h):
// the residuals are signal plus noise, v = s + n, with the covariance
// function of covariance_model.h, and the correction at a point P is the
// least-squares prediction of the signal there, for each coordinate:
//   s(P) = c^T (C + sigma^2 I)^-1 v,
//   m^2(P) = C0 - c^T (C + sigma^2 I)^-1 c,
// C = [C(|P_i - P_j|)] (n x n), c = [C(|P - P_i|)] (n), v the residuals of
// one coordinate; m is the mean error of the predicted correction (metres,
// each coordinate; sqrt(2) m for the position).  At a control point the
// prediction is the filtered signal, not the residual: the noise stays in
// the control point's final discrepancy.
// Sources: Moritz, "Advanced Physical Geodesy" (1980); Moritz, "Advanced
// least-squares methods", Ohio State University, Dept. of Geodetic
// Science, Report 175 (1972).
//
// Computation: positions relative to the mean control position, rounded
// to double once (1e-12 m for an area of tens of kilometres).  K = C +
// sigma^2 I in double, Cholesky K = L L^T (LAPACK), L^-1 formed; the
// weights a = K^-1 v are refined once in long double against K with its
// kernel in long double, which leaves of the factorisation's rounding
// about (cond(K) 1e-16)^2 + cond(K) 1e-19 relative (below 1e-10 at the
// floor's condition, 1e-15 at the usual ones).  s(P): the kernel sums of
// kernel_sums.h (double, vectorised across points) with the weights
// rounded to double; the rounding error is about 1e-16 sum_j |c_j a_j|,
// below 1e-9 m in the tests even at the noise floor.  m(P): |L^-1 c|^2
// by the quadratic sums of kernel_sums.h (double, vectorised across
// points, n^2 / 2 multiply-adds per point), relative error below about
// sqrt(cond(K)) 1e-16 of C0.
//
// The covariance family is chosen between the Gaussian and the exponential
// fit of covariance_model.h by the smaller leave-one-out RMS of the
// collocation itself on the residuals (below); a fit with C0 = 0 is no
// candidate, and with no candidate the correction is 0 everywhere (and its
// mean error 0).
//
// Leave-one-out (Rasmussen & Williams, "Gaussian Processes for Machine
// Learning", 2006, §5.4.2): with B = K^-1, the prediction at P_i from the
// other points is v_i - (B v)_i / B_ii, so
//   sum_{j != i} W_ij y_j = y_i - (B y)_i / B_ii.
//
// Memory: 16 n^2 bytes while fitting (K and L^-1), 4 n^2 bytes kept (the
// packed L^-1); fits of more than largest_collocation control points are
// refused.
#pragma once

#include <vector>

#include "correction_model.h"
#include "covariance_model.h"
#include "dense_lapack.h"
#include "kernel_sums.h"

namespace vexfit {

constexpr int32_t largest_collocation = 5000;

class Collocation final : public Correction {
 public:
  // Fits the covariance function (both families, the second on a thread
  // of its own unless `threads` is 1) and takes the better.  `threads` as
  // in vexfit_options (0: the hardware's, up to 8; 1: this thread only),
  // shared by the families' factorisations.
  static CorrectionFit fit(const ResidualField& field, int32_t threads = 0);
  // With a covariance function already fitted (a saved transformation).
  static CorrectionFit with_model(const ResidualField& field, const CovarianceModel& model,
                                  int32_t threads = 0);

  CorrectionKind kind() const noexcept override { return CorrectionKind::collocation; }
  int32_t size() const noexcept override { return field_.size(); }
  void correct(std::size_t count, const long double* X, const long double* Y, long double* dx,
               long double* dy) const override;
  bool has_mean_error() const noexcept override { return true; }
  void mean_error(std::size_t count, const long double* X, const long double* Y,
                  long double* m) const override;
  bool leave_one_out(int32_t columns, const long double* y, long double* z) const override;

  const CovarianceModel& model() const { return model_; }
  // The leave-one-out RMS of the positions on the residuals alone,
  // sqrt(sum_i |v_i - s_(i)(P_i)|^2 / n) (the transformation fixed).
  long double residual_loo_rms() const { return loo_rms_; }

 private:
  Collocation() = default;
  // Factorises and solves on up to `threads` threads; false when K is not
  // positive definite.
  bool build(int32_t threads);

  ResidualField field_;
  CovarianceModel model_;
  long double cx_ = 0, cy_ = 0;   // centre: the mean position
  std::vector<double> qx_, qy_;   // positions relative to it
  std::vector<long double> ax_, ay_;  // K^-1 vx, K^-1 vy
  dense::Matrix linv_;                // L^-1 while building
  std::vector<double> rows_;          // then its rows packed (kernel_sums.h)
  std::vector<double> inv_diag_;      // diag(K^-1)
  long double loo_rms_ = 0;
  KernelPlan plan_;  // the kernel sums: positions and C0 a in double
};

}  // namespace vexfit
