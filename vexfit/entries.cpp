// The table entries of vexfit.h: argument checks, then the fit state of
// the handle API (fit_create.h) and the shared point arithmetic.
#include <cstdint>
#include <memory>

#include "export.h"
#include "fit_create.h"
#include "fit_registry.h"
#include "layout.h"
#include "point_transform.h"
#include "vexfit.h"

namespace vexfit {
namespace {

bool table_holds(const long double* t, const int32_t* high, int32_t rows) {
  return t != nullptr && high != nullptr && rows <= *high;
}

// The results of a fit in the fit vector (the residuals are in place).
void write_fit_vector(const FitState& s, long double* fv) {
  fv[1] = s.sum_of_squares;
  const int32_t count = static_cast<int32_t>(s.coef.size());
  for (int32_t k = 1; k <= count; ++k) {
    fv[fit_position(VEXFIT_COEFFICIENT, s.u, k)] = s.coef[k - 1];
    fv[fit_position(VEXFIT_COFACTOR, s.u, k)] = s.cofactor[k - 1];
  }
}

// The fit of either entry, through a fit state made on the caller's tables
// by the handle API's code.  Returns false for a defect (status 1).  The
// inputs are only read; on a defect the outputs other than status are
// unspecified (residuals may have been written), except that element 0 of
// the fit vector is then 0 and no per-point cache refers to these tables.
bool fit(Model model, int32_t d, const int32_t* n, const long double* x1,
         const int32_t* x1h, const long double* y1, const int32_t* y1h,
         const long double* x2, const int32_t* x2h, const long double* y2,
         const int32_t* y2h, long double* vx, const int32_t* vxh,
         long double* vy, const int32_t* vyh, long double* fv,
         const int32_t* fvh, long double* scale, long double* xo,
         long double* yo, long double* Xo, long double* Yo) {
  if (n == nullptr || *n < 1) return false;
  if (model != Model::isometric && (d < 1 || d > 9)) return false;
  const int32_t rows = *n, u = model_unknowns(model, d);
  if (!table_holds(x1, x1h, rows) || !table_holds(y1, y1h, rows) ||
      !table_holds(x2, x2h, rows) || !table_holds(y2, y2h, rows) ||
      !table_holds(vx, vxh, rows) || !table_holds(vy, vyh, rows) ||
      !table_holds(fv, fvh, last_fit_position(u)))
    return false;
  if (!scale || !xo || !yo || !Xo || !Yo) return false;
  try {
    const FitTables tables{fv, x2, y2, vx, vy, rows};
    forget_fits_sharing(tables);
    fv[0] = 0;
    std::shared_ptr<FitState> s;
    const FitOutcome r = create_fit_on_tables(model, d, rows, x1, y1, x2, y2, vx, vy, s);
    if (!r.ok()) return false;
    write_fit_vector(*s, fv);
    *scale = s->centring.scale;
    *xo = s->centring.xo;
    *yo = s->centring.yo;
    *Xo = s->centring.Xo;
    *Yo = s->centring.Yo;
    fv[0] = static_cast<long double>(register_fit(tables, std::move(s)));
    return true;
  } catch (...) {  // out of memory: a defect is all this interface can say
    fv[0] = 0;
    return false;
  }
}

// One point through the model and the Hausbrandt correction.  A call
// outside the ranges (degree not 1..9, n < 1, n above a table's highest
// index, a fit vector too short for the model) sets all six outputs to 0.
void point(bool polynomial, int32_t u, const long double* x, const long double* y,
           long double* X, long double* Y, long double* Xk, long double* Yk,
           const int32_t* n, const int32_t* degree, const long double* scale,
           const long double* xo, const long double* yo,
           const long double* Xo, const long double* Yo,
           const long double* x2, const int32_t* x2h, const long double* y2,
           const int32_t* y2h, const long double* vx, const int32_t* vxh,
           const long double* vy, const int32_t* vyh, const long double* fv,
           const int32_t* fvh, long double* dx, long double* dy) {
  long double rx = 0, ry = 0, cx = 0, cy = 0;
  const bool valid =
      n && degree && *degree >= 1 && *degree <= 9 && *n >= 1 && x && y &&
      scale && xo && yo && Xo && Yo && table_holds(x2, x2h, *n) &&
      table_holds(y2, y2h, *n) && table_holds(vx, vxh, *n) &&
      table_holds(vy, vyh, *n) &&
      table_holds(fv, fvh, fit_position(VEXFIT_COEFFICIENT, u, coefficient_count(u)));
  if (valid) {
    const Centring c{*xo, *yo, *Xo, *Yo, *scale};
    const FitTables tables{fv, x2, y2, vx, vy, *n};
    const ControlResiduals cr{*n, x2, y2, vx, vy};
    const ControlIndex* index = nullptr;
    try {
      index = control_index(tables);
    } catch (...) {  // no memory for the index: the plain scan gives the same figures
    }
    transform_point(polynomial, *degree, fv + 2, c, cr, index, true, *x, *y, rx, ry, cx, cy);
  }
  if (X) *X = rx;
  if (Y) *Y = ry;
  if (dx) *dx = cx;
  if (dy) *dy = cy;
  if (Xk) *Xk = valid ? rx + cx : 0;
  if (Yk) *Yk = valid ? ry + cy : 0;
}

}  // namespace
}  // namespace vexfit

using vexfit::Model;

extern "C" {

VEXFIT_API void vexconf(const int32_t* degree, const int32_t* n,
                        const long double* x1, const int32_t* x1_high,
                        const long double* y1, const int32_t* y1_high,
                        const long double* x2, const int32_t* x2_high,
                        const long double* y2, const int32_t* y2_high,
                        long double* vx, const int32_t* vx_high,
                        long double* vy, const int32_t* vy_high,
                        long double* fit, const int32_t* fit_high,
                        long double* scale, long double* xo, long double* yo,
                        long double* Xo, long double* Yo, int32_t* status) {
  const int32_t d = degree ? *degree : 0;
  const Model m = d == -1 ? Model::isometric : Model::conformal;
  if (!vexfit::fit(m, d, n, x1, x1_high, y1, y1_high, x2, x2_high, y2, y2_high,
                   vx, vx_high, vy, vy_high, fit, fit_high, scale, xo, yo, Xo,
                   Yo) &&
      status)
    *status = 1;
}

VEXFIT_API void vexpoly(const int32_t* degree, const int32_t* n,
                        const long double* x1, const int32_t* x1_high,
                        const long double* y1, const int32_t* y1_high,
                        const long double* x2, const int32_t* x2_high,
                        const long double* y2, const int32_t* y2_high,
                        long double* vx, const int32_t* vx_high,
                        long double* vy, const int32_t* vy_high,
                        long double* fit, const int32_t* fit_high,
                        long double* scale, long double* xo, long double* yo,
                        long double* Xo, long double* Yo, int32_t* status) {
  const int32_t d = degree ? *degree : 0;
  if (!vexfit::fit(Model::polynomial, d, n, x1, x1_high, y1, y1_high, x2,
                   x2_high, y2, y2_high, vx, vx_high, vy, vy_high, fit,
                   fit_high, scale, xo, yo, Xo, Yo) &&
      status)
    *status = 1;
}

VEXFIT_API void vexconfpt(const long double* x, const long double* y,
                          long double* X, long double* Y, long double* Xk,
                          long double* Yk, const int32_t* n,
                          const int32_t* degree, const long double* scale,
                          const long double* xo, const long double* yo,
                          const long double* Xo, const long double* Yo,
                          const long double* x2, const int32_t* x2_high,
                          const long double* y2, const int32_t* y2_high,
                          const long double* vx, const int32_t* vx_high,
                          const long double* vy, const int32_t* vy_high,
                          const long double* fit, const int32_t* fit_high,
                          long double* dx, long double* dy) {
  const int32_t d = degree ? *degree : 0;
  vexfit::point(false, vexfit::conformal_unknowns(d), x, y,
                X, Y, Xk, Yk, n, degree, scale, xo, yo, Xo, Yo, x2, x2_high,
                y2, y2_high, vx, vx_high, vy, vy_high, fit, fit_high, dx, dy);
}

VEXFIT_API void vexpolypt(const long double* x, const long double* y,
                          long double* X, long double* Y, long double* Xk,
                          long double* Yk, const int32_t* n,
                          const int32_t* degree, const long double* scale,
                          const long double* xo, const long double* yo,
                          const long double* Xo, const long double* Yo,
                          const long double* x2, const int32_t* x2_high,
                          const long double* y2, const int32_t* y2_high,
                          const long double* vx, const int32_t* vx_high,
                          const long double* vy, const int32_t* vy_high,
                          const long double* fit, const int32_t* fit_high,
                          long double* dx, long double* dy) {
  const int32_t d = degree ? *degree : 0;
  vexfit::point(true, vexfit::polynomial_unknowns(d), x, y,
                X, Y, Xk, Yk, n, degree, scale, xo, yo, Xo, Yo, x2, x2_high,
                y2, y2_high, vx, vx_high, vy, vy_high, fit, fit_high, dx, dy);
}

}  // extern "C"
