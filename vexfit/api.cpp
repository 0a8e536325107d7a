// The C entries of vexfit2.h.  Every entry catches every exception and
// turns it into a status.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "correction_batch.h"
#include "export.h"
#include "fit_registry.h"
#include "fit_create.h"
#include "fit_handle.h"
#include "options.h"
#include "point_transform.h"
#include "vexfit2.h"
#include "vexfit_correction.h"


namespace vexfit {
namespace {

template <class F>
vexfit_status guarded(F f) noexcept {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    return VEXFIT_E_NO_MEMORY;
  } catch (...) {
    return VEXFIT_E_INTERNAL;
  }
}

template <class T>
T read_at(const T* p, std::ptrdiff_t stride, std::size_t i) {
  T v;
  std::memcpy(&v, reinterpret_cast<const unsigned char*>(p) + static_cast<std::ptrdiff_t>(i) * stride,
              sizeof v);
  return v;
}

template <class T>
void write_at(T* p, std::ptrdiff_t stride, std::size_t i, T v) {
  if (p != nullptr)
    std::memcpy(reinterpret_cast<unsigned char*>(p) + static_cast<std::ptrdiff_t>(i) * stride, &v,
                sizeof v);
}

// D: vexfit_defect or vexfit_defect_d.
template <class T, class D>
vexfit_status create(int model, int degree, int32_t n, Column<T> x1, Column<T> y1, Column<T> x2,
                     Column<T> y2, long double precision, vexfit_fit** fit, D* defect,
                     const vexfit_options* options) {
  using R = decltype(D{}.pivot);
  if (defect) *defect = D{-1, 0, 0};
  if (fit == nullptr) return VEXFIT_E_ARGUMENT;
  *fit = nullptr;
  Options o;
  if (const vexfit_status st = read_options(options, o); st != VEXFIT_OK) return st;
  return guarded([&] {
    std::shared_ptr<FitState> s;
    const FitOutcome r = create_fit(static_cast<Model>(model), degree, n, x1, y1, x2, y2, precision, s,
                                    RankRule::precision, o.threads);
    if (!r.ok()) {
      if (defect && r.status == VEXFIT_E_RANK_DEFECT)
        *defect = D{r.column, static_cast<R>(r.pivot), static_cast<R>(r.bound)};
      return r.status;
    }
    *fit = new vexfit_fit{std::move(s)};
    return VEXFIT_OK;
  });
}

// The batch transformation in T (long double or double): the model in long
// double as the per-point table entries evaluate it; the correction point
// by point as they compute it, or with VEXFIT_FAST_CORRECTION through the
// batch of correction_batch.h.
template <class T>
vexfit_status transform(const vexfit_fit* fit, std::size_t count, const T* x, std::ptrdiff_t sx,
                        const T* y, std::ptrdiff_t sy, T* X, std::ptrdiff_t sX, T* Y,
                        std::ptrdiff_t sY, T* dx, std::ptrdiff_t sdx, T* dy, std::ptrdiff_t sdy,
                        unsigned flags, const vexfit_options* options) {
  if (fit == nullptr || !fit->state || (count > 0 && (x == nullptr || y == nullptr)) ||
      (flags & ~(VEXFIT_NO_CORRECTION | VEXFIT_ADD_CORRECTION | VEXFIT_FAST_CORRECTION)) != 0)
    return VEXFIT_E_ARGUMENT;
  Options o;
  if (const vexfit_status st = read_options(options, o); st != VEXFIT_OK) return st;
  return guarded([&] {
    const FitState& s = *fit->state;
    const bool correct = (flags & VEXFIT_NO_CORRECTION) == 0;
    const bool add = (flags & VEXFIT_ADD_CORRECTION) != 0;
    const bool fast = (flags & VEXFIT_FAST_CORRECTION) != 0;
    const SumsKernel kernel = fast ? correction_sums_kernel(static_cast<SumsChoice>(o.kernel)) : nullptr;
    const ControlIndex* index = correct && count > 0 ? &s.index() : nullptr;
    const ControlResiduals cr = s.residuals();
    const bool polynomial = s.model == Model::polynomial;
    bool finite = true;
    // Each chunk's inputs are all read before its outputs are written, so
    // an output may be the very array of an input (in place).
    constexpr std::size_t chunk = 256;  // 24 KB of stack
    long double px[chunk], py[chunk], rx[chunk], ry[chunk], cx[chunk], cy[chunk];
    for (std::size_t first = 0; first < count; first += chunk) {
      const std::size_t m = std::min(chunk, count - first);
      for (std::size_t k = 0; k < m; ++k) {
        px[k] = read_at(x, sx, first + k);
        py[k] = read_at(y, sy, first + k);
        finite = finite && std::isfinite(px[k]) && std::isfinite(py[k]);
        transform_point(polynomial, s.degree, s.coef.data(), s.centring, cr, index,
                        correct && !fast, px[k], py[k], rx[k], ry[k], cx[k], cy[k]);
      }
      if (correct && fast) correct_batch(cr, *index, m, rx, ry, cx, cy, kernel);
      for (std::size_t k = 0; k < m; ++k) {
        const std::size_t i = first + k;
        write_at(X, sX, i, static_cast<T>(add ? rx[k] + cx[k] : rx[k]));
        write_at(Y, sY, i, static_cast<T>(add ? ry[k] + cy[k] : ry[k]));
        write_at(dx, sdx, i, static_cast<T>(cx[k]));
        write_at(dy, sdy, i, static_cast<T>(cy[k]));
      }
    }
    return finite ? VEXFIT_OK : VEXFIT_E_NOT_FINITE;
  });
}

bool valid(const vexfit_fit* fit) { return fit != nullptr && fit->state != nullptr; }

// The accessors' values rounded to T (long double: copied).
template <class T>
vexfit_status copy_reals(const vexfit_fit* fit, std::vector<long double> FitState::*member, T* out, int count) {
  if (!valid(fit) || out == nullptr) return VEXFIT_E_ARGUMENT;
  const std::vector<long double>& from = (*fit->state).*member;
  if (count < static_cast<int>(from.size())) return VEXFIT_E_ARGUMENT;
  for (std::size_t k = 0; k < from.size(); ++k) out[k] = static_cast<T>(from[k]);
  return VEXFIT_OK;
}

template <class T>
vexfit_status sum_of_squares(const vexfit_fit* fit, T* sum) {
  if (!valid(fit) || sum == nullptr) return VEXFIT_E_ARGUMENT;
  *sum = static_cast<T>(fit->state->sum_of_squares);
  return VEXFIT_OK;
}

template <class T>
vexfit_status m0(const vexfit_fit* fit, T* m0) {
  if (!valid(fit) || m0 == nullptr) return VEXFIT_E_ARGUMENT;
  const int32_t r = fit->state->redundancy();
  *m0 = static_cast<T>(r > 0 ? std::sqrt(fit->state->sum_of_squares / r) : 0.0L);
  return VEXFIT_OK;
}

template <class T>
vexfit_status residuals(const vexfit_fit* fit, T* vx, std::ptrdiff_t vx_stride, T* vy, std::ptrdiff_t vy_stride) {
  if (!valid(fit)) return VEXFIT_E_ARGUMENT;
  const FitState& s = *fit->state;
  for (int32_t i = 0; i < s.n; ++i) {
    write_at(vx, vx_stride, static_cast<std::size_t>(i), static_cast<T>(s.vx[i + 1]));
    write_at(vy, vy_stride, static_cast<std::size_t>(i), static_cast<T>(s.vy[i + 1]));
  }
  return VEXFIT_OK;
}

template <class T>
vexfit_status centring(const vexfit_fit* fit, T* scale, T* xo, T* yo, T* Xo, T* Yo) {
  if (!valid(fit)) return VEXFIT_E_ARGUMENT;
  const Centring& c = fit->state->centring;
  if (scale) *scale = static_cast<T>(c.scale);
  if (xo) *xo = static_cast<T>(c.xo);
  if (yo) *yo = static_cast<T>(c.yo);
  if (Xo) *Xo = static_cast<T>(c.Xo);
  if (Yo) *Yo = static_cast<T>(c.Yo);
  return VEXFIT_OK;
}

}  // namespace
}  // namespace vexfit

using vexfit::Column;

extern "C" {

VEXFIT_API const char* vexfit_version(void) { return VEXFIT_VERSION_STRING; }

VEXFIT_API int32_t vexfit_version_number(void) { return VEXFIT_VERSION_NUMBER; }

VEXFIT_API const char* vexfit_status_message(vexfit_status status) {
  switch (status) {
    case VEXFIT_OK: return "success";
    case VEXFIT_E_ARGUMENT: return "invalid argument";
    case VEXFIT_E_TOO_FEW_POINTS: return "too few control points for the model";
    case VEXFIT_E_RANK_DEFECT:
      return "rank defect: the control points do not determine the model";
    case VEXFIT_E_NOT_FINITE: return "a coordinate or a computed value is not finite";
    case VEXFIT_E_NO_MEMORY: return "out of memory";
    case VEXFIT_E_INTERNAL: return "internal error";
    case VEXFIT_E_UNSUPPORTED: return "an option this library or processor does not have";
    case VEXFIT_E_CORRECTION_UNDETERMINED:
      return "the correction cannot be fitted to or cross-validated on these control points";
    case VEXFIT_E_TOO_MANY_POINTS: return "too many control points for the correction";
    default: return "unknown status";
  }
}

VEXFIT_API int vexfit_unknowns(int model, int degree) {
  if (model < VEXFIT_CONFORMAL || model > VEXFIT_ISOMETRIC) return 0;
  return vexfit::model_unknowns(static_cast<vexfit::Model>(model), degree);
}

VEXFIT_API int vexfit_coefficient_count(int model, int degree) {
  if (model < VEXFIT_CONFORMAL || model > VEXFIT_ISOMETRIC) return 0;
  return vexfit::model_coefficients(static_cast<vexfit::Model>(model), degree);
}

VEXFIT_API int vexfit_kernel_supported(int32_t kernel) {
  if (kernel < VEXFIT_KERNEL_AUTO || kernel > VEXFIT_KERNEL_AVX512) return 0;
  return vexfit::correction_sums_kernel(static_cast<vexfit::SumsChoice>(kernel)) != nullptr ? 1 : 0;
}

VEXFIT_API vexfit_status vexfit_fit_create(int model, int degree, int32_t n,
                                           const long double* x1, ptrdiff_t x1_stride,
                                           const long double* y1, ptrdiff_t y1_stride,
                                           const long double* x2, ptrdiff_t x2_stride,
                                           const long double* y2, ptrdiff_t y2_stride,
                                           long double precision, vexfit_fit** fit,
                                           vexfit_defect* defect, const vexfit_options* options) {
  return vexfit::create<long double>(model, degree, n, {x1, x1_stride}, {y1, y1_stride},
                                     {x2, x2_stride}, {y2, y2_stride}, precision, fit, defect,
                                     options);
}

VEXFIT_API vexfit_status vexfit_fit_create_d(int model, int degree, int32_t n, const double* x1,
                                             ptrdiff_t x1_stride, const double* y1,
                                             ptrdiff_t y1_stride, const double* x2,
                                             ptrdiff_t x2_stride, const double* y2,
                                             ptrdiff_t y2_stride, double precision,
                                             vexfit_fit** fit, vexfit_defect_d* defect,
                                             const vexfit_options* options) {
  return vexfit::create<double>(model, degree, n, {x1, x1_stride}, {y1, y1_stride},
                                {x2, x2_stride}, {y2, y2_stride}, precision, fit, defect, options);
}

VEXFIT_API void vexfit_fit_destroy(vexfit_fit* fit) { delete fit; }

VEXFIT_API vexfit_status vexfit_fit_sizes(const vexfit_fit* fit, int* model, int* degree,
                                          int32_t* n, int* unknowns, int32_t* redundancy,
                                          int* coefficients) {
  if (!vexfit::valid(fit)) return VEXFIT_E_ARGUMENT;
  const vexfit::FitState& s = *fit->state;
  if (model) *model = static_cast<int>(s.model);
  if (degree) *degree = s.degree;
  if (n) *n = s.n;
  if (unknowns) *unknowns = s.u;
  if (redundancy) *redundancy = s.redundancy();
  if (coefficients) *coefficients = static_cast<int>(s.coef.size());
  return VEXFIT_OK;
}

VEXFIT_API vexfit_status vexfit_fit_coefficients(const vexfit_fit* fit, long double* out, int count) {
  return vexfit::copy_reals(fit, &vexfit::FitState::coef, out, count);
}

VEXFIT_API vexfit_status vexfit_fit_coefficients_d(const vexfit_fit* fit, double* out, int count) {
  return vexfit::copy_reals(fit, &vexfit::FitState::coef, out, count);
}

VEXFIT_API vexfit_status vexfit_fit_cofactors(const vexfit_fit* fit, long double* out, int count) {
  return vexfit::copy_reals(fit, &vexfit::FitState::cofactor, out, count);
}

VEXFIT_API vexfit_status vexfit_fit_cofactors_d(const vexfit_fit* fit, double* out, int count) {
  return vexfit::copy_reals(fit, &vexfit::FitState::cofactor, out, count);
}

VEXFIT_API vexfit_status vexfit_fit_sum_of_squares(const vexfit_fit* fit, long double* sum) {
  return vexfit::sum_of_squares(fit, sum);
}

VEXFIT_API vexfit_status vexfit_fit_sum_of_squares_d(const vexfit_fit* fit, double* sum) {
  return vexfit::sum_of_squares(fit, sum);
}

VEXFIT_API vexfit_status vexfit_fit_m0(const vexfit_fit* fit, long double* m0) { return vexfit::m0(fit, m0); }

VEXFIT_API vexfit_status vexfit_fit_m0_d(const vexfit_fit* fit, double* m0) { return vexfit::m0(fit, m0); }

VEXFIT_API vexfit_status vexfit_fit_residuals(const vexfit_fit* fit, long double* vx, ptrdiff_t vx_stride,
                                              long double* vy, ptrdiff_t vy_stride) {
  return vexfit::residuals(fit, vx, vx_stride, vy, vy_stride);
}

VEXFIT_API vexfit_status vexfit_fit_residuals_d(const vexfit_fit* fit, double* vx, ptrdiff_t vx_stride,
                                                double* vy, ptrdiff_t vy_stride) {
  return vexfit::residuals(fit, vx, vx_stride, vy, vy_stride);
}

VEXFIT_API vexfit_status vexfit_fit_centring(const vexfit_fit* fit, long double* scale, long double* xo,
                                             long double* yo, long double* Xo, long double* Yo) {
  return vexfit::centring(fit, scale, xo, yo, Xo, Yo);
}

VEXFIT_API vexfit_status vexfit_fit_centring_d(const vexfit_fit* fit, double* scale, double* xo, double* yo,
                                               double* Xo, double* Yo) {
  return vexfit::centring(fit, scale, xo, yo, Xo, Yo);
}

VEXFIT_API vexfit_status vexfit_fit_of_tables(const long double* fit_vector, const long double* x2,
                                              const long double* y2, const long double* vx,
                                              const long double* vy, int32_t n, vexfit_fit** fit) {
  if (fit == nullptr) return VEXFIT_E_ARGUMENT;
  *fit = nullptr;
  if (fit_vector == nullptr || x2 == nullptr || y2 == nullptr || vx == nullptr || vy == nullptr)
    return VEXFIT_E_ARGUMENT;
  return vexfit::guarded([&] {
    std::shared_ptr<const vexfit::FitState> s =
        vexfit::registered_state(vexfit::FitTables{fit_vector, x2, y2, vx, vy, n});
    if (!s) return VEXFIT_E_ARGUMENT;
    *fit = new vexfit_fit{std::move(s)};
    return VEXFIT_OK;
  });
}

VEXFIT_API vexfit_status vexfit_transform(const vexfit_fit* fit, size_t count,
                                          const long double* x, ptrdiff_t x_stride,
                                          const long double* y, ptrdiff_t y_stride,
                                          long double* X, ptrdiff_t X_stride, long double* Y,
                                          ptrdiff_t Y_stride, long double* dx,
                                          ptrdiff_t dx_stride, long double* dy,
                                          ptrdiff_t dy_stride, unsigned flags,
                                          const vexfit_options* options) {
  return vexfit::transform(fit, count, x, x_stride, y, y_stride, X, X_stride, Y, Y_stride, dx,
                           dx_stride, dy, dy_stride, flags, options);
}

VEXFIT_API vexfit_status vexfit_transform_d(const vexfit_fit* fit, size_t count, const double* x,
                                            ptrdiff_t x_stride, const double* y,
                                            ptrdiff_t y_stride, double* X, ptrdiff_t X_stride,
                                            double* Y, ptrdiff_t Y_stride, double* dx,
                                            ptrdiff_t dx_stride, double* dy,
                                            ptrdiff_t dy_stride, unsigned flags,
                                            const vexfit_options* options) {
  return vexfit::transform(fit, count, x, x_stride, y, y_stride, X, X_stride, Y, Y_stride, dx,
                           dx_stride, dy, dy_stride, flags, options);
}

}  // extern "C"
