// The few dense routines of LAPACK and BLAS that the corrections need
// (Debian's liblapack3 and libblas3, or any provider installed in their
// place: OpenBLAS, BLIS, ...), in double, column-major, with checked sizes.
// The provider is loaded on the first call (dense_lapack.cpp says why);
// every routine throws Unavailable when it cannot be loaded.
//
// The corrections factorise their n x n systems in double: the systems are
// built so that their condition stays below about 1e10 (collocation: the
// noise floor of covariance_model.h; thin-plate spline: the smallest
// smoothing of thin_plate_spline.h).  Their coefficients are then refined
// in long double against the same system with its kernel evaluated in long
// double, so that the rounding of the provider's factors (and its threads)
// leaves only about (cond 1e-16)^2 + cond 1e-19 of them.  Every routine
// here is reentrant; the reference implementation keeps no state between
// calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace vexfit::dense {

// The shared library of the provider, found as the dynamic loader finds
// any (LD_LIBRARY_PATH, the system's folders).
inline constexpr const char* lapack_library = "liblapack.so.3";

// liblapack.so.3 cannot be loaded or lacks a routine.
struct Unavailable : std::runtime_error {
  Unavailable() : std::runtime_error("dense: liblapack.so.3 cannot be loaded") {}
};

// A column-major matrix of doubles, rows x cols, element (i, j) at
// data[i + j * rows].
struct Matrix {
  int32_t rows = 0, cols = 0;
  std::vector<double> data;
  Matrix() = default;
  Matrix(int32_t r, int32_t c) : rows(r), cols(c), data(static_cast<std::size_t>(r) * c, 0.0) {}
  double& operator()(int32_t i, int32_t j) { return data[i + static_cast<std::size_t>(j) * rows]; }
  double operator()(int32_t i, int32_t j) const {
    return data[i + static_cast<std::size_t>(j) * rows];
  }
  double* column(int32_t j) { return data.data() + static_cast<std::size_t>(j) * rows; }
  const double* column(int32_t j) const { return data.data() + static_cast<std::size_t>(j) * rows; }
};

// Largest order accepted (the Fortran interface indexes with 32-bit
// integers: rows * cols must stay below 2^31).
constexpr int32_t largest_order = 46000;

// a = L L^T for the symmetric positive definite a (its lower triangle is
// read); L replaces the lower triangle, the strict upper triangle is set
// to 0.  false when a is not positive definite in double (dpotrf).
// With threads > 1 and an order of at least 2 parallel_block: the blocked
// right-looking algorithm of dpotrf (Golub & Van Loan, "Matrix
// Computations", 4th ed., §4.2.9) with the panel's dtrsm split by rows and
// the trailing update (dsyrk, dgemm) by columns over up to `threads`
// threads, so that the provider's single-threaded routines use the cores
// too; the same operations in another order, equal to rounding.
bool cholesky_lower(Matrix& a, int32_t threads = 1);

// Replaces the lower-triangular L (upper part zero) by L^-1 (dtrtri);
// false when a diagonal element is 0.  With threads > 1 and an order from
// 2 parallel_block to largest_parallel_inverse: the blocks of columns of
// L^-1 solved independently (dtrsm, L X = I) over up to `threads` threads,
// into a second n x n matrix (8 n^2 bytes more while it runs).
bool invert_lower(Matrix& l, int32_t threads = 1);

// The routines above stay on one thread, whatever `threads`, under a
// provider with threads of its own (OpenBLAS, BLIS: found by their entries).
//
// The width of the blocks of the threaded routines, and the largest order
// inverted out of place.
constexpr int32_t parallel_block = 96;
constexpr int32_t largest_parallel_inverse = 3000;

// a = Q T Q^T for the symmetric a (lower triangle read), T tridiagonal
// with diagonal d (n) and off-diagonal e (n - 1); Q is kept in a and tau
// as elementary reflectors (dsytrd).  With threads > 1 and an order of at
// least 2 parallel_block: dsytrd's blocked algorithm with the trailing
// update of each panel (dsyr2k, dgemm) split by columns over up to
// `threads` threads (the panels, dlatrd, stay on this one); the same
// reflectors to rounding.
void tridiagonalise(Matrix& a, std::vector<double>& d, std::vector<double>& e,
                    std::vector<double>& tau, int32_t threads = 1);

// c = Q^T c (transpose) or Q c, Q of tridiagonalise (dormtr).
void apply_tridiagonal_q(const Matrix& a, const std::vector<double>& tau, bool transpose, Matrix& c);

// The eigenvalues of the symmetric tridiagonal (d, e) in ascending order
// (dsterf, without vectors); false when the iteration did not converge.
bool tridiagonal_eigenvalues(std::vector<double> d, std::vector<double> e, std::vector<double>& w);

// c = alpha op(a) op(b) + beta c, op(x) = x or x^T by ta / tb ('N' or
// 'T') (dgemm).  The sizes must agree; c is not resized.
void multiply(char ta, char tb, double alpha, const Matrix& a, const Matrix& b, double beta,
              Matrix& c);

// y = op(a) x, op(a) = a or a^T by trans ('N' or 'T') (dgemv); x and y
// of the lengths of op(a)'s columns and rows.
void times_vector(char trans, const Matrix& a, const double* x, double* y);

// b = l b for the lower-triangular l (n x n) and b (n x k) (dtrmm);
// with transpose, b = l^T b.
void lower_times(const Matrix& l, bool transpose, Matrix& b);

}  // namespace vexfit::dense
