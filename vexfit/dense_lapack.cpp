#include "dense_lapack.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

// The Fortran 77 interface (gfortran's convention: every argument by
// address, the length of each character argument passed by value at the
// end).
extern "C" {
void dpotrf_(const char* uplo, const int* n, double* a, const int* lda, int* info,
             std::size_t uplo_len);
void dtrtri_(const char* uplo, const char* diag, const int* n, double* a, const int* lda,
             int* info, std::size_t uplo_len, std::size_t diag_len);
void dsyevd_(const char* jobz, const char* uplo, const int* n, double* a, const int* lda,
             double* w, double* work, const int* lwork, int* iwork, const int* liwork, int* info,
             std::size_t jobz_len, std::size_t uplo_len);
void dgemm_(const char* ta, const char* tb, const int* m, const int* n, const int* k,
            const double* alpha, const double* a, const int* lda, const double* b,
            const int* ldb, const double* beta, double* c, const int* ldc, std::size_t ta_len,
            std::size_t tb_len);
void dtrmm_(const char* side, const char* uplo, const char* transa, const char* diag, const int* m,
            const int* n, const double* alpha, const double* a, const int* lda, double* b,
            const int* ldb, std::size_t side_len, std::size_t uplo_len, std::size_t transa_len,
            std::size_t diag_len);
}

namespace vexfit::dense {

namespace {

void check_order(const Matrix& a) {
  if (a.rows != a.cols || a.rows < 0 || a.rows > largest_order)
    throw std::invalid_argument("dense: a square matrix of a supported order is required");
}

int lead(const Matrix& a) { return std::max(1, static_cast<int>(a.rows)); }

}  // namespace

bool cholesky_lower(Matrix& a) {
  check_order(a);
  const int n = a.rows, lda = lead(a);
  if (n == 0) return true;
  int info = 0;
  dpotrf_("L", &n, a.data.data(), &lda, &info, 1);
  for (int32_t j = 1; j < n; ++j)
    for (int32_t i = 0; i < j; ++i) a(i, j) = 0;
  return info == 0;
}

bool invert_lower(Matrix& l) {
  check_order(l);
  const int n = l.rows, lda = lead(l);
  if (n == 0) return true;
  int info = 0;
  dtrtri_("L", "N", &n, l.data.data(), &lda, &info, 1, 1);
  return info == 0;
}

bool symmetric_eigen(Matrix& a, std::vector<double>& w) {
  check_order(a);
  const int n = a.rows, lda = lead(a);
  w.assign(static_cast<std::size_t>(n), 0.0);
  if (n == 0) return true;
  int info = 0, lwork = -1, liwork = -1, iwork_size = 0;
  double work_size = 0;
  dsyevd_("V", "L", &n, a.data.data(), &lda, w.data(), &work_size, &lwork, &iwork_size, &liwork,
          &info, 1, 1);
  if (info != 0) return false;
  lwork = static_cast<int>(work_size);
  liwork = iwork_size;
  std::vector<double> work(static_cast<std::size_t>(std::max(lwork, 1)));
  std::vector<int> iwork(static_cast<std::size_t>(std::max(liwork, 1)));
  dsyevd_("V", "L", &n, a.data.data(), &lda, w.data(), work.data(), &lwork, iwork.data(),
          &liwork, &info, 1, 1);
  return info == 0;
}

void multiply(char ta, char tb, double alpha, const Matrix& a, const Matrix& b, double beta,
              Matrix& c) {
  const bool at = ta == 'T', bt = tb == 'T';
  const int m = at ? a.cols : a.rows, k = at ? a.rows : a.cols;
  const int kb = bt ? b.cols : b.rows, n = bt ? b.rows : b.cols;
  if (k != kb || c.rows != m || c.cols != n)
    throw std::invalid_argument("dense: the sizes of a product do not agree");
  if (m == 0 || n == 0) return;
  const int lda = lead(a), ldb = lead(b), ldc = lead(c);
  const char sa = at ? 'T' : 'N', sb = bt ? 'T' : 'N';
  dgemm_(&sa, &sb, &m, &n, &k, &alpha, a.data.data(), &lda, b.data.data(), &ldb, &beta,
         c.data.data(), &ldc, 1, 1);
}

void lower_times(const Matrix& l, bool transpose, Matrix& b) {
  check_order(l);
  if (b.rows != l.rows) throw std::invalid_argument("dense: the sizes of a product do not agree");
  const int m = b.rows, n = b.cols, lda = lead(l), ldb = lead(b);
  if (m == 0 || n == 0) return;
  const double one = 1;
  dtrmm_("L", "L", transpose ? "T" : "N", "N", &m, &n, &one, l.data.data(), &lda, b.data.data(),
         &ldb, 1, 1, 1, 1);
}

}  // namespace vexfit::dense
