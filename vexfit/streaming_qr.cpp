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

void StreamingQR::add_row(const long double* values) {
  for (int k = 0; k < w_; ++k)
    block_[static_cast<std::size_t>(k) * block_rows_ + rows_] = values[k];
  for (int k = 0; k < c_; ++k) norm2_[k] += values[k] * values[k];
  if (++rows_ == block_rows_) reduce_block();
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
    for (int k = j + 1; k < w_; ++k) {
      long double* a = &block_[static_cast<std::size_t>(k) * block_rows_];
      long double s0 = r(j, k), s1 = 0;
      int i = 0;
      for (; i + 1 < m; i += 2) {
        s0 += v[i] * a[i];
        s1 += v[i + 1] * a[i + 1];
      }
      if (i < m) s0 += v[i] * a[i];
      const long double s = tau * (s0 + s1);
      r(j, k) -= s;
      for (i = 0; i < m; ++i) a[i] -= s * v[i];
    }
  }
  rows_ = 0;
}

bool StreamingQR::full_rank() const {
  for (int j = 0; j < c_; ++j) {
    const long double pivot = std::fabs(r(j, j));
    if (!(pivot > rank_tolerance * std::sqrt(norm2_[j])) || !std::isfinite(pivot))
      return false;
  }
  for (long double e : r_)
    if (!std::isfinite(e)) return false;
  return true;
}

long double StreamingQR::smallest_pivot_ratio() const {
  long double m = 1;
  for (int j = 0; j < c_; ++j)
    m = std::fmin(m, std::fabs(r(j, j)) / std::sqrt(norm2_[j]));
  return m;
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
