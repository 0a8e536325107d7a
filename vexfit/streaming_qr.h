// Least squares by Householder QR, fed one row at a time.
#pragma once

#include <cstddef>
#include <vector>

namespace vexfit {

// Solves min ||A b_t - y_t|| for several right-hand sides y_t that share
// the design matrix A (m x c, m unbounded).  Rows are collected in blocks of
// `block_rows`; each full block is stacked under the current triangle R
// (c x c, with the transformed right-hand sides beside it) and reduced to
// triangular form again by Householder reflections, so the whole of A is
// never held: memory is O(block_rows * c + c^2).  This is Householder QR of
// A applied block by block, with the backward stability of Householder QR
// (no normal equations are formed).  All arithmetic in long double.
//
// Without pivoting, |R_jj| is the distance of column j of A from the span
// of the columns before it; pivot() and column_norm() give it and ||a_j||
// for the rank test (rank_test.h), which decides what counts as dependent.
class StreamingQR {
 public:
  StreamingQR(int columns, int rhs, int block_rows = 128);

  // Row of the design matrix followed by its right-hand sides: columns + rhs
  // values.
  void add_row(const long double* values);

  // Reduces the last partial block; call once after the last add_row.
  void finish();

  // Stacks the finished factorisation of other rows (the same columns and
  // right-hand sides) under this one: afterwards this is the factorisation
  // of both row sets together (the QR of [R_this; R_other] is that of
  // [A_this; A_other]).  Call finish() after the last merge.
  void merge(const StreamingQR& other);

  // |R_jj| and ||a_j|| (column j of all rows added).
  long double pivot(int j) const;
  long double column_norm(int j) const;

  // True when every element of R and of the transformed right-hand sides
  // is finite.
  bool finite() const;

  // R alone (c x c, row-major, zero below the diagonal).
  std::vector<long double> r_factor() const;

  // Least-squares solution for right-hand side t (c values).
  void solve(int t, long double* solution) const;

  // diag((A^T A)^-1) = squared row norms of R^-1 (c values).
  void cofactors(long double* diagonal) const;

  int columns() const { return c_; }

 private:
  void reduce_block();
  void push_row(const long double* values);
  long double& r(int i, int k) { return r_[static_cast<std::size_t>(i) * w_ + k]; }
  long double r(int i, int k) const {
    return r_[static_cast<std::size_t>(i) * w_ + k];
  }

  int c_, w_, block_rows_;
  int rows_ = 0;                     // rows in the current block
  std::vector<long double> r_;       // c x (c + rhs), row-major
  std::vector<long double> block_;   // (c + rhs) columns of block_ rows
  std::vector<long double> norm2_;   // squared column norms of A
};

}  // namespace vexfit
