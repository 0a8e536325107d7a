// vexfit_fit_restore: a fit state rebuilt from saved parameters.
//
// The transformation reads only the model, degree, coefficients, centring
// and the control residuals (with the secondary coordinates, whose
// difference is the model position the Hausbrandt weights use), so a state
// holding the saved 80-bit values of these transforms bit for bit as the
// fitted one: the same transform_point on the same operands.  The primary
// coordinates, cofactors and sum of squares are kept for the accessors.
// No R factor is rebuilt (columns 0): it is not a parameter of the
// transformation and a restore must not refit.  The _d twin converts the
// double values exactly and builds the same state.
#include <cmath>
#include <cstring>
#include <new>

#include "export.h"
#include "fit_handle.h"
#include "options.h"
#include "vexfit2.h"

namespace vexfit {
namespace {

// Copies n values into out[1..n]; false when one is not finite.
template <class T>
bool copy_column(const T* p, std::ptrdiff_t stride, int32_t n, long double* out) {
  bool finite = true;
  for (int32_t i = 0; i < n; ++i) {
    T v;
    std::memcpy(&v, reinterpret_cast<const unsigned char*>(p) + static_cast<std::ptrdiff_t>(i) * stride, sizeof v);
    out[i + 1] = v;
    finite = finite && std::isfinite(v);
  }
  return finite;
}

// P: vexfit_restore_params or vexfit_restore_params_d.
template <class P>
vexfit_status restore(const P* params, vexfit_fit** fit) {
  if (fit == nullptr) return VEXFIT_E_ARGUMENT;
  *fit = nullptr;
  if (params == nullptr) return VEXFIT_E_ARGUMENT;
  P p{};
  p.size = sizeof(P);
  if (const vexfit_status st = read_grown(params, offsetof(P, sum_of_squares) + sizeof p.sum_of_squares, p);
      st != VEXFIT_OK)
    return st;
  if (p.model < VEXFIT_CONFORMAL || p.model > VEXFIT_ISOMETRIC) return VEXFIT_E_ARGUMENT;
  const Model m = static_cast<Model>(p.model);
  const int32_t degree = m == Model::isometric ? 1 : p.degree;
  const int32_t n = p.n, count = p.count;
  const int32_t u = model_unknowns(m, degree);
  if (u == 0 || n < 1 || count != model_coefficients(m, degree)) return VEXFIT_E_ARGUMENT;
  if (!p.x1 || !p.y1 || !p.x2 || !p.y2 || !p.vx || !p.vy || !p.coefficients || !p.cofactors)
    return VEXFIT_E_ARGUMENT;
  if (2 * static_cast<int64_t>(n) < u) return VEXFIT_E_TOO_FEW_POINTS;
  try {
    auto s = std::make_shared<FitState>();
    s->model = m;
    s->degree = degree;
    s->n = n;
    s->u = u;
    // Six columns of rows 0..n in the state's own storage.
    const std::size_t rows = static_cast<std::size_t>(n) + 1;
    s->storage.assign(6 * rows, 0.0L);
    long double* col[6];
    for (int c = 0; c < 6; ++c) col[c] = s->storage.data() + c * rows;
    // Every column is copied, whatever an earlier one held.
    const bool finiteX1 = copy_column(p.x1, p.x1_stride, n, col[0]);
    const bool finiteY1 = copy_column(p.y1, p.y1_stride, n, col[1]);
    const bool finiteX2 = copy_column(p.x2, p.x2_stride, n, col[2]);
    const bool finiteY2 = copy_column(p.y2, p.y2_stride, n, col[3]);
    const bool finiteVx = copy_column(p.vx, p.vx_stride, n, col[4]);
    const bool finiteVy = copy_column(p.vy, p.vy_stride, n, col[5]);
    bool finite = finiteX1 && finiteY1 && finiteX2 && finiteY2 && finiteVx && finiteVy;
    s->x1 = col[0];
    s->y1 = col[1];
    s->x2 = col[2];
    s->y2 = col[3];
    s->vx = col[4];
    s->vy = col[5];
    s->coef.assign(p.coefficients, p.coefficients + count);
    s->cofactor.assign(p.cofactors, p.cofactors + count);
    bool negative = false;
    for (int k = 0; k < count; ++k) {
      finite = finite && std::isfinite(s->coef[k]) && std::isfinite(s->cofactor[k]);
      negative = negative || s->cofactor[k] < 0;
    }
    const long double scale = p.scale, xo = p.xo, yo = p.yo, Xo = p.Xo, Yo = p.Yo;
    const long double sum_of_squares = p.sum_of_squares;
    finite = finite && std::isfinite(scale) && std::isfinite(xo) && std::isfinite(yo) && std::isfinite(Xo) &&
             std::isfinite(Yo) && std::isfinite(sum_of_squares);
    if (!finite) return VEXFIT_E_NOT_FINITE;
    if (!(scale > 0) || negative || sum_of_squares < 0) return VEXFIT_E_ARGUMENT;
    s->centring.scale = scale;
    s->centring.xo = xo;
    s->centring.yo = yo;
    s->centring.Xo = Xo;
    s->centring.Yo = Yo;
    s->sum_of_squares = sum_of_squares;
    s->columns = 0;
    *fit = new vexfit_fit{std::move(s)};
    return VEXFIT_OK;
  } catch (const std::bad_alloc&) {
    return VEXFIT_E_NO_MEMORY;
  } catch (...) {
    return VEXFIT_E_INTERNAL;
  }
}

}  // namespace
}  // namespace vexfit

extern "C" VEXFIT_API vexfit_status vexfit_fit_restore(const vexfit_restore_params* params, vexfit_fit** fit) {
  return vexfit::restore(params, fit);
}

extern "C" VEXFIT_API vexfit_status vexfit_fit_restore_d(const vexfit_restore_params_d* params, vexfit_fit** fit) {
  return vexfit::restore(params, fit);
}
