// Smoothing thin-plate spline of the residual field (correction_model.h),
// its smoothing chosen by generalised cross-validation.
//
// Model, for each coordinate of the residuals v (metres), in normalised
// coordinates xi = (P - c) / h (c the mean control position, h the largest
// distance of a control position from it):
//   f(xi) = sum_j a_j phi(|xi - xi_j|) + b0 + b1 xi_x + b2 xi_y,
//   phi(r) = r^2 log r,
// the minimiser of sum_i (v_i - f(xi_i))^2 + rho J(f), J the bending
// energy (the integral of f_xx^2 + 2 f_xy^2 + f_yy^2, up to the constant
// 8 pi of the kernel), i.e. the solution of
//   (K + rho I) a + T b = v,  T^T a = 0,  K = [phi(|xi_i - xi_j|)],
//   T = [1, xi_x, xi_y].
// rho (dimensionless, in the normalised coordinates; rho = n lambda of
// Wahba's notation) is common to both coordinates.  The spline is
// invariant to the unit of length up to that scaling of rho.
// Sources: Duchon, "Splines minimizing rotation-invariant semi-norms in
// Sobolev spaces" (1977); Wahba, "Spline Models for Observational Data"
// (SIAM, 1990), chapters 2 and 4; Craven & Wahba, "Smoothing noisy data
// with spline functions", Numer. Math. 31 (1979) 377-403; Green &
// Silverman, "Nonparametric Regression and Generalized Linear Models"
// (1994), chapter 7.
//
// Computation.  T = Q R (three Householder reflections, long double);
// with Q2 the last m = n - 3 columns of Q and M = Q2^T K Q2 (double), the
// influence matrix S (fitted values S v) satisfies
//   I - S = rho Q2 (M + rho I)^-1 Q2^T.
// The generalised cross-validation function of both coordinates,
//   GCV(rho) = n ||(I - S) v||^2 / tr(I - S)^2,
// comes from the tridiagonal form M = U Tr U^T (LAPACK dsytrd) once:
//   ||(I - S) v||^2 = rho^2 ||(Tr + rho I)^-1 U^T Q2^T v||^2  (a tridiagonal
//   solve, O(m) per rho),   tr(I - S) = sum_k rho / (d_k + rho),
// d_k the eigenvalues of Tr (dsterf, without vectors).  It is minimised
// over log rho on a grid of 100 values in [1e-9, 1e5] d_max (d_max the
// largest d_k; the lower end keeps the condition of M + rho I below about
// 1e9), refined by Brent's method between the grid neighbours of the best.
// At the rho chosen, M + rho I = L L^T (dpotrf), L^-1 formed (dtrtri) and
// P = Q2 L^-T = Q [0; L^-T] (n x m), so that
//   Q2 (M + rho I)^-1 Q2^T = P P^T,   (I - S)_ii = rho |P_i|^2,
//   a = P P^T v,   b = R^-1 Q1^T (v - (K + rho I) a),
// refined once in long double against the system with its kernel in long
// double at the (double) normalised positions, which leaves of the
// factorisation's rounding about (cond 1e-16)^2 + cond 1e-19 relative.  Evaluation: the kernel sums of kernel_sums.h (double,
// vectorised across points, a rounded to double) plus the affine part in
// long double; the rounding error is about 1e-16 sum_j |a_j phi_j|, below
// 1e-9 m in the tests.
//
// Leave-one-out (Wahba 1990, §4.2, the leaving-out-one lemma): the spline
// fitted without point i predicts v_i - ((I - S) v)_i / (I - S)_ii, so
//   sum_{j != i} W_ij y_j = y_i - ((I - S) y)_i / (I - S)_ii;
// undefined where (I - S)_ii vanishes (an interpolating spline).
//
// Needs 4 control points, not all on one line.  Memory: about 3 n^2
// doubles while fitting, 2 n^2 kept (K and P); more than
// largest_thin_plate_spline control points are refused.
#pragma once

#include <vector>

#include "correction_model.h"
#include "dense_lapack.h"
#include "kernel_sums.h"

namespace vexfit {

constexpr int32_t largest_thin_plate_spline = 3000;

class ThinPlateSpline final : public Correction {
 public:
  // The smoothing by generalised cross-validation.  `threads` as in
  // vexfit_options (0: the hardware's, up to 8; 1: this thread only), for
  // the factorisation and the inverse.
  static CorrectionFit fit(const ResidualField& field, int32_t threads = 0);
  // With a given smoothing rho > 0 (a saved transformation).
  static CorrectionFit with_smoothing(const ResidualField& field, long double rho, int32_t threads = 0);

  CorrectionKind kind() const noexcept override { return CorrectionKind::thin_plate_spline; }
  int32_t size() const noexcept override { return field_.size(); }
  void correct(std::size_t count, const long double* X, const long double* Y, long double* dx,
               long double* dy) const override;
  bool leave_one_out(int32_t columns, const long double* y, long double* z) const override;

  long double smoothing() const { return rho_; }
  // h of the normalised coordinates (metres): the same spline on another
  // set of positions with its own h' has the smoothing rho (h / h')^2.
  long double normalising_distance() const { return h_; }
  // tr S, the effective number of parameters of one coordinate (3 .. n).
  long double degrees_of_freedom() const;
  // The generalised cross-validation function at rho (for tests).
  long double gcv(long double rho) const;

 private:
  ThinPlateSpline() = default;
  // Everything that does not depend on rho (with `search`, also the
  // tridiagonal form for the GCV function); false when the positions are
  // collinear (defect set) or a factorisation failed.
  bool prepare(bool search, CorrectionDefect& defect, int32_t threads);
  // The spline at rho, factorised on up to `threads` threads; false when
  // M + rho I is not positive definite.
  bool solve(long double rho, int32_t threads);
  // Applies the reflections of Q (transpose: Q^T) to the n-vector x.
  void apply_q(long double* x, bool transpose) const;

  ResidualField field_;
  long double cx_ = 0, cy_ = 0, h_ = 1;
  std::vector<double> qx_, qy_;             // normalised positions
  std::vector<long double> house_;          // reflectors, n x 3, column-major
  long double tau_[3] = {0, 0, 0};
  long double r_[3][3] = {};                // R of T, upper triangular
  dense::Matrix k_;                         // K (both triangles)
  dense::Matrix m_;                         // M, until solve
  // The GCV function: Tr = (td_, te_), its eigenvalues, U^T Q2^T v.
  std::vector<double> td_, te_, eigen_;
  std::vector<long double> ux_, uy_;
  dense::Matrix p_;                         // P = Q2 L^-T, n x (n - 3)
  long double rho_ = 0;
  std::vector<long double> ax_, ay_;        // a of each coordinate
  long double bx_[3] = {0, 0, 0}, by_[3] = {0, 0, 0};
  std::vector<double> diag_;                // diag(I - S)
  KernelPlan plan_;                         // the kernel sums: positions and a in double
};

}  // namespace vexfit
