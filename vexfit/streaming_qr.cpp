#include "streaming_qr.h"

#include <cmath>

namespace vexfit {

StreamingQR::StreamingQR(int columns, int rhs, int block_rows)
    : c_(columns),
      w_(columns + rhs),
      block_rows_(block_rows),
      r_(static_cast<std::size_t>(columns) * (columns + rhs), 0.0L),
      block_(static_cast<std::size_t>(block_rows) * (columns + rhs), 0.0L),
      norm2_(columns, 0.0L) {}

void StreamingQR::push_row(const long double* values) {
  for (int k = 0; k < w_; ++k)
    block_[static_cast<std::size_t>(k) * block_rows_ + rows_] = values[k];
  if (++rows_ == block_rows_) reduce_block();
}

void StreamingQR::add_row(const long double* values) {
  for (int k = 0; k < c_; ++k) norm2_[k] += values[k] * values[k];
  push_row(values);
}

void StreamingQR::merge(const StreamingQR& other) {
  std::vector<long double> row(w_);
  for (int i = 0; i < c_; ++i) {
    for (int k = 0; k < w_; ++k) row[k] = k < i ? 0 : other.r(i, k);
    push_row(row.data());
  }
  for (int k = 0; k < c_; ++k) norm2_[k] += other.norm2_[k];
}

void StreamingQR::finish() {
  if (rows_ > 0) reduce_block();
}

// Column j: the reflector H = I - tau v v^T with v = (1, w_j / (alpha - beta))
// maps (R_jj, w_j) to (beta, 0), beta = -sign(alpha) ||(alpha, w_j)||
// (the choice of sign avoids cancellation).  It is applied to the remaining
// columns of R's row j and of the block.
void StreamingQR::reduce_block() {
  const int m = rows_;
  for (int j = 0; j < c_; ++j) {
    long double* v = &block_[static_cast<std::size_t>(j) * block_rows_];
    long double x2 = 0;
    for (int i = 0; i < m; ++i) x2 += v[i] * v[i];
    if (x2 == 0) continue;
    const long double alpha = r(j, j);
    const long double beta = -std::copysign(std::sqrt(alpha * alpha + x2), alpha);
    const long double tau = (beta - alpha) / beta;
    const long double f = 1 / (alpha - beta);
    for (int i = 0; i < m; ++i) v[i] *= f;
    r(j, j) = beta;
    // Two columns at a time share the loads of v.
    int k = j + 1;
    for (; k + 1 < w_; k += 2) {
      long double* a = &block_[static_cast<std::size_t>(k) * block_rows_];
      long double* b = a + block_rows_;
      long double sa = r(j, k), sb = r(j, k + 1);
      for (int i = 0; i < m; ++i) {
        sa += v[i] * a[i];
        sb += v[i] * b[i];
      }
      sa *= tau;
      sb *= tau;
      r(j, k) -= sa;
      r(j, k + 1) -= sb;
      for (int i = 0; i < m; ++i) {
        a[i] -= sa * v[i];
        b[i] -= sb * v[i];
      }
    }
    if (k < w_) {
      long double* a = &block_[static_cast<std::size_t>(k) * block_rows_];
      long double sa = r(j, k);
      for (int i = 0; i < m; ++i) sa += v[i] * a[i];
      sa *= tau;
      r(j, k) -= sa;
      for (int i = 0; i < m; ++i) a[i] -= sa * v[i];
    }
  }
  rows_ = 0;
}

long double StreamingQR::pivot(int j) const { return std::fabs(r(j, j)); }

long double StreamingQR::column_norm(int j) const { return std::sqrt(norm2_[j]); }

bool StreamingQR::finite() const {
  for (long double e : r_)
    if (!std::isfinite(e)) return false;
  for (long double e : norm2_)
    if (!std::isfinite(e)) return false;
  return true;
}

std::vector<long double> StreamingQR::r_factor() const {
  std::vector<long double> out(static_cast<std::size_t>(c_) * c_, 0.0L);
  for (int i = 0; i < c_; ++i)
    for (int k = i; k < c_; ++k) out[static_cast<std::size_t>(i) * c_ + k] = r(i, k);
  return out;
}

void StreamingQR::solve(int t, long double* b) const {
  for (int j = c_ - 1; j >= 0; --j) {
    long double s = r(j, c_ + t);
    for (int k = j + 1; k < c_; ++k) s -= r(j, k) * b[k];
    b[j] = s / r(j, j);
  }
}

void StreamingQR::cofactors(long double* diagonal) const {
  // Column k of R^-1 by back substitution: R x = e_k, x_i = 0 for i > k.
  std::vector<long double> inv(static_cast<std::size_t>(c_) * c_, 0.0L);
  for (int k = 0; k < c_; ++k) {
    for (int j = k; j >= 0; --j) {
      long double s = j == k ? 1 : 0;
      for (int l = j + 1; l <= k; ++l) s -= r(j, l) * inv[static_cast<std::size_t>(l) * c_ + k];
      inv[static_cast<std::size_t>(j) * c_ + k] = s / r(j, j);
    }
  }
  for (int j = 0; j < c_; ++j) {
    long double s = 0;
    for (int k = j; k < c_; ++k) {
      const long double e = inv[static_cast<std::size_t>(j) * c_ + k];
      s += e * e;
    }
    diagonal[j] = s;
  }
}

}  // namespace vexfit
