#include "dense_lapack.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <dlfcn.h>

#include "parallel_tasks.h"

// The provider is loaded on the first dense solve, not with the library:
// liblapack.so.3, Debian's alternative (the reference LAPACK over
// libblas.so.3, OpenBLAS, ...), its BLAS routines found through it.  A
// program that never fits collocation or a spline never starts it, and
// OpenBLAS's threaded build starts a thread per core when it is loaded
// (under a limit of the user's processes it stops the process when it
// cannot) and reserves their buffers.  The Fortran 77 interface
// (gfortran's convention: every argument by address, the length of each
// character argument passed by value at the end).
namespace {

using std::size_t;
using Potrf = void (*)(const char*, const int*, double*, const int*, int*, size_t);
using Trtri = void (*)(const char*, const char*, const int*, double*, const int*, int*, size_t, size_t);
using Sytrd = void (*)(const char*, const int*, double*, const int*, double*, double*, double*, double*,
                       const int*, int*, size_t);
using Ormtr = void (*)(const char*, const char*, const char*, const int*, const int*, const double*, const int*,
                       const double*, double*, const int*, double*, const int*, int*, size_t, size_t, size_t);
using Sterf = void (*)(const int*, double*, double*, int*);
using Gemm = void (*)(const char*, const char*, const int*, const int*, const int*, const double*, const double*,
                      const int*, const double*, const int*, const double*, double*, const int*, size_t, size_t);
using Gemv = void (*)(const char*, const int*, const int*, const double*, const double*, const int*, const double*,
                      const int*, const double*, double*, const int*, size_t);
using Trmm = void (*)(const char*, const char*, const char*, const char*, const int*, const int*, const double*,
                      const double*, const int*, double*, const int*, size_t, size_t, size_t, size_t);
using Latrd = void (*)(const char*, const int*, const int*, double*, const int*, double*, double*, double*,
                       const int*, size_t);
using Sytd2 = void (*)(const char*, const int*, double*, const int*, double*, double*, double*, int*, size_t);
using Syr2k = void (*)(const char*, const char*, const int*, const int*, const double*, const double*, const int*,
                       const double*, const int*, const double*, double*, const int*, size_t, size_t);
using Syrk = void (*)(const char*, const char*, const int*, const int*, const double*, const double*, const int*,
                      const double*, double*, const int*, size_t, size_t);

struct Provider {
  bool loaded = false;
  // The provider runs its routines on threads of its own (OpenBLAS,
  // BLIS): the blocks of the threaded routines then stay on one thread,
  // not a team of the provider's threads under each of ours.
  bool threaded = false;
  Potrf dpotrf_ = nullptr;
  Trtri dtrtri_ = nullptr;
  Sytrd dsytrd_ = nullptr;
  Ormtr dormtr_ = nullptr;
  Sterf dsterf_ = nullptr;
  Gemm dgemm_ = nullptr;
  Gemv dgemv_ = nullptr;
  Trmm dtrmm_ = nullptr;
  Trmm dtrsm_ = nullptr;  // the same arguments as dtrmm
  Syrk dsyrk_ = nullptr;
  Latrd dlatrd_ = nullptr;
  Sytd2 dsytd2_ = nullptr;
  Syr2k dsyr2k_ = nullptr;
};

template <class F>
bool find(void* handle, const char* name, F& f) {
  f = reinterpret_cast<F>(dlsym(handle, name));
  return f != nullptr;
}

Provider load() {
  Provider p;
  // RTLD_GLOBAL: the provider's own entries (OpenBLAS's thread count) for
  // the program that loaded this library.
  void* handle = dlopen(vexfit::dense::lapack_library, RTLD_NOW | RTLD_GLOBAL);
  if (handle == nullptr) return p;
  p.loaded = find(handle, "dpotrf_", p.dpotrf_) && find(handle, "dtrtri_", p.dtrtri_) &&
             find(handle, "dsytrd_", p.dsytrd_) && find(handle, "dormtr_", p.dormtr_) &&
             find(handle, "dsterf_", p.dsterf_) && find(handle, "dgemm_", p.dgemm_) &&
             find(handle, "dgemv_", p.dgemv_) && find(handle, "dtrmm_", p.dtrmm_) &&
             find(handle, "dtrsm_", p.dtrsm_) && find(handle, "dsyrk_", p.dsyrk_) &&
             find(handle, "dlatrd_", p.dlatrd_) && find(handle, "dsytd2_", p.dsytd2_) &&
             find(handle, "dsyr2k_", p.dsyr2k_);
  p.threaded = dlsym(handle, "openblas_get_num_threads") != nullptr ||
               dlsym(handle, "bli_thread_get_num_threads") != nullptr;
  return p;  // the handle stays open for the life of the process
}

const Provider& lapack() {
  static const Provider p = load();  // once, whichever thread comes first
  if (!p.loaded) throw vexfit::dense::Unavailable();
  return p;
}

}  // namespace

namespace vexfit::dense {

namespace {

void check_order(const Matrix& a) {
  if (a.rows != a.cols || a.rows < 0 || a.rows > largest_order)
    throw std::invalid_argument("dense: a square matrix of a supported order is required");
}

int lead(const Matrix& a) { return std::max(1, static_cast<int>(a.rows)); }

}  // namespace

bool cholesky_lower(Matrix& a, int32_t threads) {
  check_order(a);
  const int n = a.rows, lda = lead(a);
  if (n == 0) return true;
  const Provider& p = lapack();
  if (p.threaded) threads = 1;
  int info = 0;
  if (threads <= 1 || n < 2 * parallel_block) {
    p.dpotrf_("L", &n, a.data.data(), &lda, &info, 1);
  } else {
    const double one = 1, minus_one = -1;
    for (int k = 0; k < n; k += parallel_block) {
      // The diagonal block, then the panel below it: L21 = A21 L11^-T.
      const int kb = std::min<int>(parallel_block, n - k);
      double* l11 = &a(k, k);
      p.dpotrf_("L", &kb, l11, &lda, &info, 1);
      if (info != 0) break;
      const int rest = n - k - kb;
      if (rest == 0) break;
      const int32_t tasks = (rest + parallel_block - 1) / parallel_block;
      run_tasks(tasks, threads, [&](int32_t t) {
        const int i0 = k + kb + t * parallel_block, m = std::min<int>(parallel_block, n - i0);
        p.dtrsm_("R", "L", "T", "N", &m, &kb, &one, l11, &lda, &a(i0, k), &lda, 1, 1, 1, 1);
      });
      // A22 -= L21 L21^T, its lower triangle, a block of columns a task
      // (the first, with the most rows below, taken first).
      run_tasks(tasks, threads, [&](int32_t t) {
        const int j0 = k + kb + t * parallel_block, w = std::min<int>(parallel_block, n - j0);
        p.dsyrk_("L", "N", &w, &kb, &minus_one, &a(j0, k), &lda, &one, &a(j0, j0), &lda, 1, 1);
        const int below = n - j0 - w;
        if (below > 0)
          p.dgemm_("N", "T", &below, &w, &kb, &minus_one, &a(j0 + w, k), &lda, &a(j0, k), &lda, &one,
                   &a(j0 + w, j0), &lda, 1, 1);
      });
    }
  }
  for (int32_t j = 1; j < n; ++j)
    for (int32_t i = 0; i < j; ++i) a(i, j) = 0;
  return info == 0;
}

bool invert_lower(Matrix& l, int32_t threads) {
  check_order(l);
  const int n = l.rows, lda = lead(l);
  if (n == 0) return true;
  const Provider& p = lapack();
  if (p.threaded) threads = 1;
  if (threads <= 1 || n < 2 * parallel_block || n > largest_parallel_inverse) {
    int info = 0;
    p.dtrtri_("L", "N", &n, l.data.data(), &lda, &info, 1, 1);
    return info == 0;
  }
  for (int32_t i = 0; i < n; ++i)
    if (l(i, i) == 0) return false;
  // Columns j0 .. j0 + w - 1 of X = L^-1 are zero above row j0 and solve
  // L[j0:, j0:] X[j0:, j0:j0+w] = I[j0:, j0:j0+w].
  Matrix x(n, n);
  const double one = 1;
  const int32_t tasks = (n + parallel_block - 1) / parallel_block;
  run_tasks(tasks, threads, [&](int32_t t) {
    const int j0 = t * parallel_block, w = std::min<int>(parallel_block, n - j0), m = n - j0;
    for (int i = 0; i < w; ++i) x(j0 + i, j0 + i) = 1;
    p.dtrsm_("L", "L", "N", "N", &m, &w, &one, &l(j0, j0), &lda, &x(j0, j0), &lda, 1, 1, 1, 1);
  });
  l = std::move(x);
  return true;
}

void tridiagonalise(Matrix& a, std::vector<double>& d, std::vector<double>& e, std::vector<double>& tau,
                    int32_t threads) {
  check_order(a);
  const int n = a.rows, lda = lead(a);
  d.assign(static_cast<std::size_t>(n), 0.0);
  e.assign(static_cast<std::size_t>(std::max(n - 1, 0)), 0.0);
  tau.assign(static_cast<std::size_t>(std::max(n - 1, 0)), 0.0);
  if (n == 0) return;
  const Provider& p = lapack();
  if (p.threaded) threads = 1;
  int info = 0;
  if (threads <= 1 || n < 2 * parallel_block) {
    int lwork = -1;
    double size = 0;
    double e0 = 0, t0 = 0;  // for n = 1 (no off-diagonal)
    p.dsytrd_("L", &n, a.data.data(), &lda, d.data(), n > 1 ? e.data() : &e0, n > 1 ? tau.data() : &t0, &size,
              &lwork, &info, 1);
    lwork = std::max(1, static_cast<int>(size));
    std::vector<double> work(static_cast<std::size_t>(lwork));
    p.dsytrd_("L", &n, a.data.data(), &lda, d.data(), n > 1 ? e.data() : &e0, n > 1 ? tau.data() : &t0,
              work.data(), &lwork, &info, 1);
    if (info != 0) throw std::invalid_argument("dense: dsytrd rejected its arguments");
    return;
  }
  // dsytrd's blocked reduction of the lower triangle (panels of nb
  // columns by dlatrd, the rest by dsytd2 from nb columns before the end),
  // its trailing update A22 -= V W^T + W V^T split by columns.
  constexpr int nb = 32;
  Matrix w(n, nb);
  const int ldw = n;
  const double one = 1, minus_one = -1;
  int i = 0;
  for (; i < n - nb; i += nb) {
    const int m = n - i;
    p.dlatrd_("L", &m, &nb, &a(i, i), &lda, &e[static_cast<std::size_t>(i)], &tau[static_cast<std::size_t>(i)],
              w.data.data(), &ldw, 1);
    const int r = n - i - nb;
    const int32_t tasks = (r + parallel_block - 1) / parallel_block;
    run_tasks(tasks, threads, [&](int32_t t) {
      const int j0 = t * parallel_block, cw = std::min<int>(parallel_block, r - j0), below = r - j0 - cw;
      const int c = i + nb + j0;  // the block's first row and column in a
      double* v = &a(c, i);
      double* wv = &w(nb + j0, 0);
      p.dsyr2k_("L", "N", &cw, &nb, &minus_one, v, &lda, wv, &ldw, &one, &a(c, c), &lda, 1, 1);
      if (below > 0) {
        p.dgemm_("N", "T", &below, &cw, &nb, &minus_one, &a(c + cw, i), &lda, wv, &ldw, &one, &a(c + cw, c), &lda,
                 1, 1);
        p.dgemm_("N", "T", &below, &cw, &nb, &minus_one, &w(nb + j0 + cw, 0), &ldw, v, &lda, &one, &a(c + cw, c),
                 &lda, 1, 1);
      }
    });
    for (int j = i; j < i + nb; ++j) {
      a(j + 1, j) = e[static_cast<std::size_t>(j)];
      d[static_cast<std::size_t>(j)] = a(j, j);
    }
  }
  const int m = n - i;
  p.dsytd2_("L", &m, &a(i, i), &lda, &d[static_cast<std::size_t>(i)], &e[static_cast<std::size_t>(i)],
            &tau[static_cast<std::size_t>(i)], &info, 1);
  if (info != 0) throw std::invalid_argument("dense: dsytd2 rejected its arguments");
}

void apply_tridiagonal_q(const Matrix& a, const std::vector<double>& tau, bool transpose, Matrix& c) {
  check_order(a);
  if (c.rows != a.rows) throw std::invalid_argument("dense: the sizes of a product do not agree");
  const int m = c.rows, n = c.cols, lda = lead(a), ldc = lead(c);
  if (m <= 1 || n == 0) return;  // Q = I
  int info = 0, lwork = -1;
  double size = 0;
  const char* trans = transpose ? "T" : "N";
  lapack().dormtr_("L", "L", trans, &m, &n, a.data.data(), &lda, tau.data(), c.data.data(), &ldc, &size,
          &lwork, &info, 1, 1, 1);
  lwork = std::max(1, static_cast<int>(size));
  std::vector<double> work(static_cast<std::size_t>(lwork));
  lapack().dormtr_("L", "L", trans, &m, &n, a.data.data(), &lda, tau.data(), c.data.data(), &ldc,
          work.data(), &lwork, &info, 1, 1, 1);
  if (info != 0) throw std::invalid_argument("dense: dormtr rejected its arguments");
}

bool tridiagonal_eigenvalues(std::vector<double> d, std::vector<double> e, std::vector<double>& w) {
  const int n = static_cast<int>(d.size());
  if (n > largest_order || e.size() + 1 < d.size())
    throw std::invalid_argument("dense: a tridiagonal matrix of a supported order is required");
  int info = 0;
  double e0 = 0;
  if (n > 0) lapack().dsterf_(&n, d.data(), n > 1 ? e.data() : &e0, &info);
  w = std::move(d);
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
  lapack().dgemm_(&sa, &sb, &m, &n, &k, &alpha, a.data.data(), &lda, b.data.data(), &ldb, &beta,
         c.data.data(), &ldc, 1, 1);
}

void times_vector(char trans, const Matrix& a, const double* x, double* y) {
  const bool t = trans == 'T';
  const int m = a.rows, n = a.cols, lda = lead(a), one = 1;
  if ((t ? n : m) == 0) return;
  const double alpha = 1, beta = 0;
  if ((t ? m : n) == 0) {
    for (int i = 0; i < (t ? n : m); ++i) y[i] = 0;
    return;
  }
  const char s = t ? 'T' : 'N';
  lapack().dgemv_(&s, &m, &n, &alpha, a.data.data(), &lda, x, &one, &beta, y, &one, 1);
}

void lower_times(const Matrix& l, bool transpose, Matrix& b) {
  check_order(l);
  if (b.rows != l.rows) throw std::invalid_argument("dense: the sizes of a product do not agree");
  const int m = b.rows, n = b.cols, lda = lead(l), ldb = lead(b);
  if (m == 0 || n == 0) return;
  const double one = 1;
  lapack().dtrmm_("L", "L", transpose ? "T" : "N", "N", &m, &n, &one, l.data.data(), &lda, b.data.data(),
         &ldb, 1, 1, 1, 1);
}

}  // namespace vexfit::dense
