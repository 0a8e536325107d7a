// The C entries of vexfit_correction.h over the correction models
// (correction_model.h) and their cross-validation.  Every entry catches
// every exception and turns it into a status.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

#include "collocation.h"
#include "correction_cross_validation.h"
#include "export.h"
#include "fit_handle.h"
#include "correction_batch.h"
#include "hausbrandt_correction.h"
#include "no_correction.h"
#include "options.h"
#include "point_transform.h"
#include "thin_plate_spline.h"
#include "vexfit_correction.h"

struct vexfit_correction {
  std::shared_ptr<const vexfit::FitState> state;
  std::unique_ptr<const vexfit::Correction> model;
};

namespace vexfit {
namespace {

template <class F>
vexfit_status guarded(F f) noexcept {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    return VEXFIT_E_NO_MEMORY;
  } catch (const dense::Unavailable&) {
    return VEXFIT_E_UNSUPPORTED;
  } catch (...) {
    return VEXFIT_E_INTERNAL;
  }
}

template <class T>
T read_at(const T* p, std::ptrdiff_t stride, std::size_t i) {
  T v;
  std::memcpy(&v, reinterpret_cast<const unsigned char*>(p) + static_cast<std::ptrdiff_t>(i) * stride, sizeof v);
  return v;
}

template <class T>
void write_at(T* p, std::ptrdiff_t stride, std::size_t i, T v) {
  if (p != nullptr)
    std::memcpy(reinterpret_cast<unsigned char*>(p) + static_cast<std::ptrdiff_t>(i) * stride, &v, sizeof v);
}

// The codes of vexfit_correction.h as statuses.
constexpr vexfit_status code(int c) { return static_cast<vexfit_status>(c); }

vexfit_status status_of(CorrectionDefect d) {
  switch (d) {
    case CorrectionDefect::none: return VEXFIT_OK;
    case CorrectionDefect::too_few_points:
    case CorrectionDefect::collinear: return code(VEXFIT_E_CORRECTION_UNDETERMINED);
    case CorrectionDefect::too_many_points: return code(VEXFIT_E_TOO_MANY_POINTS);
    case CorrectionDefect::numerical: return VEXFIT_E_NOT_FINITE;
    case CorrectionDefect::constants: return VEXFIT_E_ARGUMENT;
  }
  return VEXFIT_E_INTERNAL;
}

// The generic constants of a correction, in long double.
struct Params {
  int32_t kind = 0, covariance = 0;
  long double c0 = 0, length = 0, noise = 0, smoothing = 0, h = 0, dof = 0;
};

// A new handle for the state with `model`, or with a model made from the
// constants when `given` (restore).
vexfit_status make(const vexfit_fit* fit, int32_t kind, const Params* given, vexfit_correction** out,
                   const vexfit_options* options) {
  if (out == nullptr) return VEXFIT_E_ARGUMENT;
  *out = nullptr;
  if (fit == nullptr || !fit->state) return VEXFIT_E_ARGUMENT;
  Options o;
  if (const vexfit_status st = read_options(options, o); st != VEXFIT_OK) return st;
  return guarded([&] {
    const FitState& s = *fit->state;
    const ControlResiduals cr = s.residuals();
    for (int32_t i = 1; i <= s.n; ++i)
      if (!std::isfinite(cr.x2[i]) || !std::isfinite(cr.y2[i]) || !std::isfinite(cr.vx[i]) ||
          !std::isfinite(cr.vy[i]))
        return VEXFIT_E_NOT_FINITE;
    auto c = std::make_unique<vexfit_correction>();
    c->state = fit->state;
    CorrectionFit f;
    switch (kind) {
      case VEXFIT_CORRECTION_NONE: f.model = std::make_unique<NoCorrection>(s.n); break;
      case VEXFIT_CORRECTION_HAUSBRANDT: f.model = std::make_unique<HausbrandtCorrection>(cr); break;
      case VEXFIT_CORRECTION_COLLOCATION: {
        const ResidualField field = ResidualField::of(cr);
        if (given == nullptr) {
          f = Collocation::fit(field, o.threads);
        } else {
          CovarianceModel m;
          if (given->covariance != VEXFIT_COVARIANCE_GAUSSIAN && given->covariance != VEXFIT_COVARIANCE_EXPONENTIAL)
            return VEXFIT_E_ARGUMENT;
          m.family = static_cast<CovarianceFamily>(given->covariance);
          m.c0 = given->c0;
          m.length = given->length;
          m.noise = given->noise;
          f = Collocation::with_model(field, m, o.threads);
        }
        break;
      }
      case VEXFIT_CORRECTION_TPS: {
        const ResidualField field = ResidualField::of(cr);
        f = given == nullptr ? ThinPlateSpline::fit(field, o.threads)
                             : ThinPlateSpline::with_smoothing(field, given->smoothing, o.threads);
        break;
      }
      default: return VEXFIT_E_ARGUMENT;
    }
    if (!f.ok()) return status_of(f.defect);
    c->model = std::move(f.model);
    *out = c.release();
    return VEXFIT_OK;
  });
}

Params params_of(const vexfit_correction& c) {
  Params p;
  p.kind = static_cast<int32_t>(c.model->kind());
  if (const auto* col = dynamic_cast<const Collocation*>(c.model.get())) {
    p.covariance = static_cast<int32_t>(col->model().family);
    p.c0 = col->model().c0;
    p.length = col->model().length;
    p.noise = col->model().noise;
  } else if (const auto* tps = dynamic_cast<const ThinPlateSpline*>(c.model.get())) {
    p.smoothing = tps->smoothing();
    p.h = tps->normalising_distance();
    p.dof = tps->degrees_of_freedom();
  }
  return p;
}

// The first version's size of the params structs: up to their last member.
template <class P>
constexpr std::size_t first_size() {
  return offsetof(P, degrees_of_freedom) + sizeof(P::degrees_of_freedom);
}

// Writes the constants into the caller's struct, as far as its size reaches.
template <class P, class T>
vexfit_status fill(const Params& g, P* out) {
  if (out == nullptr) return VEXFIT_E_ARGUMENT;
  std::size_t size = 0;
  std::memcpy(&size, out, sizeof size);
  if (size < first_size<P>()) return VEXFIT_E_ARGUMENT;
  P p{};
  p.size = size;
  p.kind = g.kind;
  p.covariance = g.covariance;
  p.c0 = static_cast<T>(g.c0);
  p.length = static_cast<T>(g.length);
  p.noise = static_cast<T>(g.noise);
  p.smoothing = static_cast<T>(g.smoothing);
  p.normalising_distance = static_cast<T>(g.h);
  p.degrees_of_freedom = static_cast<T>(g.dof);
  std::memcpy(out, &p, std::min(size, sizeof p));
  return VEXFIT_OK;
}

template <class P>
Params read(const P& in) {
  Params g;
  g.kind = in.kind;
  g.covariance = in.covariance;
  g.c0 = in.c0;
  g.length = in.length;
  g.noise = in.noise;
  g.smoothing = in.smoothing;
  return g;
}

template <class T>
vexfit_status transform(const vexfit_correction* c, std::size_t count, const T* x, std::ptrdiff_t sx, const T* y,
                        std::ptrdiff_t sy, T* X, std::ptrdiff_t sX, T* Y, std::ptrdiff_t sY, T* dx,
                        std::ptrdiff_t sdx, T* dy, std::ptrdiff_t sdy, T* m, std::ptrdiff_t sm, unsigned flags,
                        const vexfit_options* options) {
  if (c == nullptr || !c->model || (count > 0 && (x == nullptr || y == nullptr)) ||
      (flags & ~(VEXFIT_ADD_CORRECTION | VEXFIT_FAST_CORRECTION)) != 0 ||
      (m != nullptr && !c->model->has_mean_error()))
    return VEXFIT_E_ARGUMENT;
  Options o;
  if (const vexfit_status st = read_options(options, o); st != VEXFIT_OK) return st;
  return guarded([&] {
    const FitState& s = *c->state;
    const Correction& model = *c->model;
    // Hausbrandt's batch, as vexfit_transform computes it.
    const SumsKernel kernel = (flags & VEXFIT_FAST_CORRECTION) && model.kind() == CorrectionKind::hausbrandt
                                  ? correction_sums_kernel(static_cast<SumsChoice>(o.kernel))
                                  : nullptr;
    const ControlIndex* index = kernel != nullptr && count > 0 ? &s.index() : nullptr;
    const bool add = (flags & VEXFIT_ADD_CORRECTION) != 0;
    const bool polynomial = s.model == Model::polynomial;
    const ControlResiduals cr = s.residuals();
    bool finite = true;
    constexpr std::size_t chunk = 256;
    std::vector<long double> rx(chunk), ry(chunk), cx(chunk), cy(chunk), me(chunk);
    for (std::size_t first = 0; first < count; first += chunk) {
      const std::size_t k = std::min(chunk, count - first);
      for (std::size_t j = 0; j < k; ++j) {
        const long double px = read_at(x, sx, first + j), py = read_at(y, sy, first + j);
        finite = finite && std::isfinite(px) && std::isfinite(py);
        long double unused_x, unused_y;
        // The model value exactly as vexfit_transform gives it.
        transform_point(polynomial, s.degree, s.coef.data(), s.centring, cr, nullptr, false, px, py, rx[j], ry[j],
                        unused_x, unused_y);
      }
      if (kernel != nullptr)
        correct_batch(cr, *index, k, rx.data(), ry.data(), cx.data(), cy.data(), kernel);
      else
        model.correct(k, rx.data(), ry.data(), cx.data(), cy.data());
      if (m != nullptr) model.mean_error(k, rx.data(), ry.data(), me.data());
      for (std::size_t j = 0; j < k; ++j) {
        const std::size_t i = first + j;
        write_at(X, sX, i, static_cast<T>(add ? rx[j] + cx[j] : rx[j]));
        write_at(Y, sY, i, static_cast<T>(add ? ry[j] + cy[j] : ry[j]));
        write_at(dx, sdx, i, static_cast<T>(cx[j]));
        write_at(dy, sdy, i, static_cast<T>(cy[j]));
        if (m != nullptr) write_at(m, sm, i, static_cast<T>(me[j]));
      }
    }
    return finite ? VEXFIT_OK : VEXFIT_E_NOT_FINITE;
  });
}

template <class T>
vexfit_status validate(const vexfit_correction* c, T* rms, int32_t* points, T* ex, std::ptrdiff_t sex, T* ey,
                             std::ptrdiff_t sey, int32_t* checked, std::ptrdiff_t sch) {
  if (c == nullptr || !c->model) return VEXFIT_E_ARGUMENT;
  return guarded([&] {
    const CrossValidation cv = vexfit::cross_validate(*c->state, *c->model);
    if (!cv.available) return code(VEXFIT_E_CORRECTION_UNDETERMINED);
    if (rms) *rms = static_cast<T>(cv.rms);
    if (points) *points = cv.points;
    for (std::size_t i = 0; i < cv.ex.size(); ++i) {
      write_at(ex, sex, i, static_cast<T>(cv.ex[i]));
      write_at(ey, sey, i, static_cast<T>(cv.ey[i]));
      write_at(checked, sch, i, static_cast<int32_t>(cv.checked[i]));
    }
    return VEXFIT_OK;
  });
}

}  // namespace
}  // namespace vexfit

namespace vexfit {
namespace {
template <class P>
vexfit_status restore(const vexfit_fit* fit, const P* params, vexfit_correction** correction,
                      const vexfit_options* options) {
  if (correction) *correction = nullptr;
  if (params == nullptr) return VEXFIT_E_ARGUMENT;
  P p{};
  if (const vexfit_status st = read_grown(params, first_size<P>(), p); st != VEXFIT_OK) return st;
  const Params g = read(p);
  return make(fit, g.kind, &g, correction, options);
}
}  // namespace
}  // namespace vexfit

extern "C" {

VEXFIT_API vexfit_status vexfit_correction_create(const vexfit_fit* fit, int32_t kind,
                                                  vexfit_correction** correction, const vexfit_options* options) {
  return vexfit::make(fit, kind, nullptr, correction, options);
}


VEXFIT_API vexfit_status vexfit_correction_restore(const vexfit_fit* fit, const vexfit_correction_params* params,
                                                   vexfit_correction** correction, const vexfit_options* options) {
  return vexfit::restore(fit, params, correction, options);
}

VEXFIT_API vexfit_status vexfit_correction_restore_d(const vexfit_fit* fit, const vexfit_correction_params_d* params,
                                                     vexfit_correction** correction, const vexfit_options* options) {
  return vexfit::restore(fit, params, correction, options);
}

VEXFIT_API void vexfit_correction_destroy(vexfit_correction* correction) { delete correction; }

VEXFIT_API vexfit_status vexfit_correction_params_of(const vexfit_correction* correction,
                                                     vexfit_correction_params* params) {
  if (correction == nullptr || !correction->model) return VEXFIT_E_ARGUMENT;
  return vexfit::fill<vexfit_correction_params, long double>(vexfit::params_of(*correction), params);
}

VEXFIT_API vexfit_status vexfit_correction_params_of_d(const vexfit_correction* correction,
                                                       vexfit_correction_params_d* params) {
  if (correction == nullptr || !correction->model) return VEXFIT_E_ARGUMENT;
  return vexfit::fill<vexfit_correction_params_d, double>(vexfit::params_of(*correction), params);
}

VEXFIT_API vexfit_status vexfit_correction_transform(const vexfit_correction* correction, size_t count,
                                                     const long double* x, ptrdiff_t x_stride, const long double* y,
                                                     ptrdiff_t y_stride, long double* X, ptrdiff_t X_stride,
                                                     long double* Y, ptrdiff_t Y_stride, long double* dx,
                                                     ptrdiff_t dx_stride, long double* dy, ptrdiff_t dy_stride,
                                                     long double* m, ptrdiff_t m_stride, unsigned flags,
                                                     const vexfit_options* options) {
  return vexfit::transform(correction, count, x, x_stride, y, y_stride, X, X_stride, Y, Y_stride, dx, dx_stride, dy,
                           dy_stride, m, m_stride, flags, options);
}

VEXFIT_API vexfit_status vexfit_correction_transform_d(const vexfit_correction* correction, size_t count,
                                                       const double* x, ptrdiff_t x_stride, const double* y,
                                                       ptrdiff_t y_stride, double* X, ptrdiff_t X_stride, double* Y,
                                                       ptrdiff_t Y_stride, double* dx, ptrdiff_t dx_stride,
                                                       double* dy, ptrdiff_t dy_stride, double* m,
                                                       ptrdiff_t m_stride, unsigned flags,
                                                       const vexfit_options* options) {
  return vexfit::transform(correction, count, x, x_stride, y, y_stride, X, X_stride, Y, Y_stride, dx, dx_stride, dy,
                           dy_stride, m, m_stride, flags, options);
}

VEXFIT_API vexfit_status vexfit_correction_cross_validate(const vexfit_correction* correction, long double* rms,
                                                          int32_t* points, long double* ex, ptrdiff_t ex_stride,
                                                          long double* ey, ptrdiff_t ey_stride, int32_t* checked,
                                                          ptrdiff_t checked_stride) {
  return vexfit::validate(correction, rms, points, ex, ex_stride, ey, ey_stride, checked, checked_stride);
}

VEXFIT_API vexfit_status vexfit_correction_cross_validate_d(const vexfit_correction* correction, double* rms,
                                                            int32_t* points, double* ex, ptrdiff_t ex_stride,
                                                            double* ey, ptrdiff_t ey_stride, int32_t* checked,
                                                            ptrdiff_t checked_stride) {
  return vexfit::validate(correction, rms, points, ex, ex_stride, ey, ey_stride, checked, checked_stride);
}

}  // extern "C"
