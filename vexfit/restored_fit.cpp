// vexfit_fit_restore: a fit state rebuilt from saved parameters.
//
// The transformation reads only the model, degree, coefficients, centring
// and the control residuals (with the secondary coordinates, whose
// difference is the model position the Hausbrandt weights use), so a state
// holding the saved 80-bit values of these transforms bit for bit as the
// fitted one: the same transform_point on the same operands.  The primary
// coordinates, cofactors and sum of squares are kept for the accessors.
// No R factor is rebuilt (columns 0): it is not a parameter of the
// transformation and a restore must not refit.
#include <cmath>
#include <cstring>
#include <new>

#include "export.h"
#include "fit_handle.h"
#include "vexfit2.h"

namespace vexfit {
namespace {

// Copies n values into out[1..n]; false when one is not finite.
bool copy_column(const long double* p, std::ptrdiff_t stride, int32_t n, long double* out) {
  bool finite = true;
  for (int32_t i = 0; i < n; ++i) {
    long double v;
    std::memcpy(&v, reinterpret_cast<const unsigned char*>(p) + static_cast<std::ptrdiff_t>(i) * stride, sizeof v);
    out[i + 1] = v;
    finite = finite && std::isfinite(v);
  }
  return finite;
}

}  // namespace
}  // namespace vexfit

extern "C" VEXFIT_API vexfit_status vexfit_fit_restore(
    int model, int degree, int32_t n, const long double* x1, ptrdiff_t x1_stride, const long double* y1,
    ptrdiff_t y1_stride, const long double* x2, ptrdiff_t x2_stride, const long double* y2, ptrdiff_t y2_stride,
    const long double* vx, ptrdiff_t vx_stride, const long double* vy, ptrdiff_t vy_stride, long double scale,
    long double xo, long double yo, long double Xo, long double Yo, const long double* coefficients,
    const long double* cofactors, int count, long double sum_of_squares, vexfit_fit** fit) {
  using namespace vexfit;
  if (fit == nullptr) return VEXFIT_E_ARGUMENT;
  *fit = nullptr;
  if (model < VEXFIT_CONFORMAL || model > VEXFIT_ISOMETRIC) return VEXFIT_E_ARGUMENT;
  const Model m = static_cast<Model>(model);
  if (m == Model::isometric) degree = 1;
  const int32_t u = model_unknowns(m, degree);
  if (u == 0 || n < 1 || count != model_coefficients(m, degree)) return VEXFIT_E_ARGUMENT;
  if (!x1 || !y1 || !x2 || !y2 || !vx || !vy || !coefficients || !cofactors) return VEXFIT_E_ARGUMENT;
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
    const bool finiteX1 = copy_column(x1, x1_stride, n, col[0]), finiteY1 = copy_column(y1, y1_stride, n, col[1]);
    const bool finiteX2 = copy_column(x2, x2_stride, n, col[2]), finiteY2 = copy_column(y2, y2_stride, n, col[3]);
    const bool finiteVx = copy_column(vx, vx_stride, n, col[4]), finiteVy = copy_column(vy, vy_stride, n, col[5]);
    bool finite = finiteX1 && finiteY1 && finiteX2 && finiteY2 && finiteVx && finiteVy;
    s->x1 = col[0];
    s->y1 = col[1];
    s->x2 = col[2];
    s->y2 = col[3];
    s->vx = col[4];
    s->vy = col[5];
    s->coef.assign(coefficients, coefficients + count);
    s->cofactor.assign(cofactors, cofactors + count);
    bool negative = false;
    for (int k = 0; k < count; ++k) {
      finite = finite && std::isfinite(s->coef[k]) && std::isfinite(s->cofactor[k]);
      negative = negative || s->cofactor[k] < 0;
    }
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
