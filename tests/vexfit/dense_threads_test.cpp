// The threaded Cholesky factorisation, triangular inverse and
// tridiagonalisation of dense_lapack.h against their single-threaded forms
// (dpotrf, dtrtri, dsytrd) and
// against the defining identities computed here in long double, on
// covariance matrices as collocation builds them (orders that are and are
// not multiples of the block), and their failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "dense_lapack.h"

namespace {

using vexfit::dense::Matrix;

// K = [exp(-d_ij / 300 m)] + 0.05 I at n random points in a 2 km square.
Matrix covariance(int n, unsigned seed) {
  std::mt19937_64 g(seed);
  std::uniform_real_distribution<double> u(0, 2000);
  std::vector<double> x(n), y(n);
  for (int i = 0; i < n; ++i) x[i] = u(g), y[i] = u(g);
  Matrix k(n, n);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) k(i, j) = std::exp(-std::hypot(x[i] - x[j], y[i] - y[j]) / 300) + (i == j ? 0.05 : 0);
  return k;
}

double largestDifference(const Matrix& a, const Matrix& b) {
  double d = 0;
  for (std::size_t k = 0; k < a.data.size(); ++k) d = std::max(d, std::fabs(a.data[k] - b.data[k]));
  return d;
}

TEST(DenseThreads, FactorAndInverseAgreeWithOneThreadAndTheirIdentities) {
  for (const int n : {2 * vexfit::dense::parallel_block, 301, 4 * vexfit::dense::parallel_block + 1}) {
    SCOPED_TRACE(n);
    const Matrix k = covariance(n, static_cast<unsigned>(n));
    Matrix one = k, four = k;
    ASSERT_TRUE(vexfit::dense::cholesky_lower(one, 1));
    ASSERT_TRUE(vexfit::dense::cholesky_lower(four, 4));
    EXPECT_LT(largestDifference(one, four), 1e-13);
    // L L^T = K (|K_ij| <= 1.05) and the strict upper triangle 0.
    double worst = 0;
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        if (i < j) {
          ASSERT_EQ(four(i, j), 0.0);
          continue;
        }
        long double s = 0;
        for (int c = 0; c <= j; ++c) s += static_cast<long double>(four(i, c)) * four(j, c);
        worst = std::max(worst, static_cast<double>(std::fabs(s - k(i, j))));
      }
    EXPECT_LT(worst, 1e-13);

    Matrix inv1 = one, inv4 = four;
    ASSERT_TRUE(vexfit::dense::invert_lower(inv1, 1));
    ASSERT_TRUE(vexfit::dense::invert_lower(inv4, 4));
    double scale = 0;
    for (double v : inv1.data) scale = std::max(scale, std::fabs(v));
    EXPECT_LT(largestDifference(inv1, inv4), 1e-12 * scale);
    // L^-1 L = I, and L^-1 lower triangular.
    worst = 0;
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        if (i < j) {
          ASSERT_EQ(inv4(i, j), 0.0);
          continue;
        }
        long double s = 0;
        for (int c = j; c <= i; ++c) s += static_cast<long double>(inv4(i, c)) * four(c, j);
        worst = std::max(worst, static_cast<double>(std::fabs(s - (i == j ? 1 : 0))));
      }
    EXPECT_LT(worst, 1e-11);
  }
}

// Q T Q^T = K with Q applied by dormtr to the identity, and the
// eigenvalues of T as those of dsytrd's form.
TEST(DenseThreads, TridiagonalFormAgreesWithOneThreadAndRebuildsTheMatrix) {
  for (const int n : {2 * vexfit::dense::parallel_block, 331}) {
    SCOPED_TRACE(n);
    const Matrix k = covariance(n, static_cast<unsigned>(n) + 1);
    Matrix one = k, four = k;
    std::vector<double> d1, e1, t1, d4, e4, t4;
    vexfit::dense::tridiagonalise(one, d1, e1, t1, 1);
    vexfit::dense::tridiagonalise(four, d4, e4, t4, 4);
    // The entries of the tridiagonal form itself are not well conditioned
    // (a covariance matrix has many small eigenvalues): its eigenvalues
    // and Q T Q^T are what must agree.
    std::vector<double> w1, w4;
    ASSERT_TRUE(vexfit::dense::tridiagonal_eigenvalues(d1, e1, w1));
    ASSERT_TRUE(vexfit::dense::tridiagonal_eigenvalues(d4, e4, w4));
    double worst = 0;
    for (int i = 0; i < n; ++i) worst = std::max(worst, std::fabs(w1[i] - w4[i]));
    EXPECT_LT(worst, 1e-11 * w1.back());
    Matrix q(n, n);
    for (int i = 0; i < n; ++i) q(i, i) = 1;
    vexfit::dense::apply_tridiagonal_q(four, t4, false, q);
    worst = 0;
    for (int j = 0; j < n; ++j)
      for (int i = j; i < n; ++i) {
        long double s = 0;
        for (int c = 0; c < n; ++c) {
          long double tq = static_cast<long double>(d4[c]) * q(j, c);
          if (c > 0) tq += static_cast<long double>(e4[c - 1]) * q(j, c - 1);
          if (c + 1 < n) tq += static_cast<long double>(e4[c]) * q(j, c + 1);
          s += q(i, c) * tq;
        }
        worst = std::max(worst, static_cast<double>(std::fabs(s - k(i, j))));
      }
    EXPECT_LT(worst, 1e-11);
  }
}

TEST(DenseThreads, FailuresAreReportedInEveryBlock) {
  const int n = 3 * vexfit::dense::parallel_block + 7;
  // Not positive definite in the first, a middle and the last block.
  for (const int bad : {3, 2 * vexfit::dense::parallel_block + 5, n - 1}) {
    SCOPED_TRACE(bad);
    Matrix k = covariance(n, 7);
    k(bad, bad) = -1;
    EXPECT_FALSE(vexfit::dense::cholesky_lower(k, 4));
  }
  Matrix l = covariance(n, 8);
  ASSERT_TRUE(vexfit::dense::cholesky_lower(l, 4));
  l(n - 2, n - 2) = 0;
  EXPECT_FALSE(vexfit::dense::invert_lower(l, 4));
}

}  // namespace
