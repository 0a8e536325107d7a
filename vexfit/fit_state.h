// The state of one fit behind a vexfit_fit handle, and the interface that
// analyses of the control points (leverage, leave-one-out residuals, tests
// of the coefficients) build on.  Internal C++; not installed.
//
// Normalised unknowns: the fit solves for the coefficients of vexfit2.h in
// the normalised arguments xi = (x - xo) scale, eta = (y - yo) scale, so
// the design matrix A has entries of order 1 and R (upper triangular,
// A = Q R) is that of A itself, without column scaling:
//   R^T R = A^T A,   cofactors = diag((A^T A)^-1) = squared row norms of R^-1.
// Hence the leverage of an observation with design row a is
//   h = a^T (R^T R)^-1 a = ||R^-T a||^2,
// one triangular solve per row (solve_rt below), without the hat matrix.
//
// Rows and columns per model (u unknowns, n control points):
//   conformal degree d: R is u x u; each point gives two rows (X and Y),
//     X-row [Re z^m, -Im z^m]_{m=0..d}, Y-row [Im z^m, Re z^m], columns in
//     report order a[0], b[0], ..., a[d], b[d];
//   general polynomial degree d: R is h x h, h = u / 2, one row
//     [xi^i eta^j] in pair order shared by the X and the Y equation (both
//     coordinates have the same leverage; the b coefficients have the
//     cofactors of the a);
//   isometric: the linearisation at the solution in (tx, ty, alpha'),
//     alpha' = alpha / scale, of X - Xo = cos(alpha) px - sin(alpha) py + tx
//     and Y - Yo likewise: X-row [1, 0, -(sa xi + ca eta)], Y-row
//     [0, 1, ca xi - sa eta], sa, ca the sine and cosine of the fitted
//     rotation; R is 3 x 3 of these 2n rows.
// Column scaling leaves leverages unchanged, so the choice of alpha' does
// not matter for them.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "control_index.h"
#include "control_points.h"
#include "diagnostics.h"

namespace vexfit {

enum class Model { conformal = 1, polynomial = 2, isometric = 3 };

// The single place of the unknowns formula (0 when out of range).
int32_t model_unknowns(Model m, int32_t degree);
// Coefficients reported: u, or 4 for the isometric model.
int32_t model_coefficients(Model m, int32_t degree);

struct FitState {
  Model model = Model::conformal;
  int32_t degree = 1;  // 1 for the isometric model
  int32_t n = 0;
  int32_t u = 0;       // unknowns
  // Relative rounding of the coordinates as the creator received them
  // (long double or double): the tolerance of the decimals found in them.
  long double input_epsilon = 0x1p-63L;
  Centring centring;
  // Rows 1..n (element 0 unused): the control points as the creator
  // received them and the residuals (observed minus computed).  A handle
  // owns them (in `storage`); the table entries of vexfit.h let them point
  // into the caller's tables, which must stay as the fit left them.
  const long double *x1 = nullptr, *y1 = nullptr, *x2 = nullptr, *y2 = nullptr;
  long double *vx = nullptr, *vy = nullptr;
  std::vector<long double> storage;
  std::vector<long double> coef, cofactor;  // report order
  long double sum_of_squares = 0;
  // The sums over the points of the squared gradients of the design
  // columns (rank_test.h, gradient_squares), when the fit's rank test
  // used them; empty otherwise.
  std::vector<long double> gradient_sums;
  // The uncertainty of the primary coordinates the rank test took
  // (rank_test.h, coordinate_uncertainty); 0 when it took none.
  long double coordinate_delta = 0;
  // R of the QR in the normalised unknowns: columns x columns, row-major,
  // zero below the diagonal.
  int32_t columns = 0;
  std::vector<long double> r;

  int32_t redundancy() const { return 2 * n - u; }
  ControlPoints points() const {
    return {n, x1, y1, x2, y2};
  }
  ControlResiduals residuals() const {
    return {n, x2, y2, vx, vy};
  }
  long double r_at(int32_t i, int32_t k) const {
    return r[static_cast<std::size_t>(i) * columns + k];
  }

  // The control index over the model positions, built on the first call
  // (under a once-flag: safe from many threads).  Throws std::bad_alloc.
  const ControlIndex& index() const;

  // The leverage blocks and leave-one-out residuals of the control points
  // (diagnostics.h, point_blocks: they do not depend on the level of a
  // test), computed on the first call under a once-flag with at most
  // `threads` threads and kept, so that the tests at any level and data
  // snooping start from the same figures without computing them again.
  // Only for a state with its R factor (columns > 0).  Throws
  // std::bad_alloc.
  const std::vector<PointStatistics>& point_blocks(int32_t threads) const;

 private:
  mutable std::once_flag blocks_once_;
  mutable std::unique_ptr<const std::vector<PointStatistics>> blocks_;
  mutable std::once_flag index_once_;
  mutable std::unique_ptr<const ControlIndex> index_;
  mutable std::atomic<const ControlIndex*> built_{nullptr};  // index_ once built
};

// Rows of the normalised design matrix that the point (x, y) in the
// primary system contributes: 2 rows for the conformal and the isometric
// model, 1 for the general polynomial (see above), each `columns` values,
// written to rows[0 .. count * columns).  Returns the number of rows.
int32_t design_rows(const FitState& s, long double x, long double y,
                    long double* rows);

// Solves R^T w = a for w (columns values); a and w may be the same array.
// Then ||w||^2 is the leverage of the row a.
void solve_rt(const FitState& s, const long double* a, long double* w);

}  // namespace vexfit
