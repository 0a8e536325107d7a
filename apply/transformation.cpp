#include "apply/transformation.h"

#include <new>
#include <vector>

#include "apply/apply_error.h"
#include "apply/crs_conversion.h"
#include "fit/library_options.h"
#include "fit/library_status.h"
#include "text/fixed_point.h"
#include "vexfit2.h"
#include "vexfit_correction.h"

namespace tp {

// The library's handle, restored from the saved values without a new fit.
struct Transformation::Tables {
  vexfit_fit* handle = nullptr;
  // The saved correction other than Hausbrandt, restored from its constants.
  vexfit_correction* correction = nullptr;
  ~Tables() {
    vexfit_correction_destroy(correction);
    vexfit_fit_destroy(handle);
  }
};

Transformation::Transformation(const SavedFit& fit) : fit_(fit), tables_(std::make_unique<Tables>()) {
  const auto n = static_cast<std::int32_t>(fit.points.size());
  std::vector<long double> columns(6 * static_cast<std::size_t>(n));
  long double* x1 = columns.data();
  long double *y1 = x1 + n, *x2 = y1 + n, *y2 = x2 + n, *vx = y2 + n, *vy = vx + n;
  for (std::int32_t i = 0; i < n; ++i) {
    const SavedControlPoint& p = fit.points[static_cast<std::size_t>(i)];
    x1[i] = p.x1;
    y1[i] = p.y1;
    x2[i] = p.x2;
    y2[i] = p.y2;
    vx[i] = p.vx;
    vy[i] = p.vy;
  }
  constexpr std::ptrdiff_t s = sizeof(long double);
  vexfit_restore_params p{};
  p.size = sizeof p;
  p.model = fit.model;
  p.degree = fit.degree;
  p.n = n;
  p.x1 = x1;
  p.y1 = y1;
  p.x2 = x2;
  p.y2 = y2;
  p.vx = vx;
  p.vy = vy;
  p.x1_stride = p.y1_stride = p.x2_stride = p.y2_stride = p.vx_stride = p.vy_stride = s;
  p.scale = fit.scale;
  p.xo = fit.xo;
  p.yo = fit.yo;
  p.Xo = fit.Xo;
  p.Yo = fit.Yo;
  p.coefficients = fit.coefficients.data();
  p.cofactors = fit.cofactors.data();
  p.count = static_cast<int>(fit.coefficients.size());
  p.sum_of_squares = fit.sumOfSquares;
  const vexfit_status st = vexfit_fit_restore(&p, &tables_->handle);
  if (st == VEXFIT_E_NO_MEMORY) throw std::bad_alloc();
  if (st != VEXFIT_OK)
    throw ApplyError("biblioteka vexfit nie przyjmuje zapisanej transformacji (" + libraryStatusText(st) + ")", 2);
  const SavedCorrection& c = fit.correction;
  if (c.recorded && c.kind != VEXFIT_CORRECTION_HAUSBRANDT) {
    vexfit_correction_params cp{};
    cp.size = sizeof cp;
    cp.kind = c.kind;
    cp.covariance = c.covariance;
    cp.c0 = c.c0;
    cp.length = c.length;
    cp.noise = c.noise;
    cp.smoothing = c.smoothing;
    const vexfit_status cs = vexfit_correction_restore(tables_->handle, &cp, &tables_->correction, nullptr);
    if (cs == VEXFIT_E_NO_MEMORY) throw std::bad_alloc();
    // The parameters' reserved bytes are zero here: the unsupported is
    // LAPACK, which collocation and the spline load when restored.
    if (cs == VEXFIT_E_UNSUPPORTED)
      throw ApplyError("zapisanej korekty nie można odtworzyć: nie można wczytać biblioteki LAPACK (liblapack.so.3)", 2);
    if (cs != VEXFIT_OK)
      throw ApplyError("biblioteka vexfit nie przyjmuje zapisanej korekty (" + libraryStatusText(cs) + ")", 2);
  }
  if (fit.conversion.recorded) conversion_ = restoreConversion(fit.conversion);
}

Transformation::~Transformation() = default;

void Transformation::convert(std::size_t count, const long double*& x, const long double*& y,
                             std::vector<long double>& converted) const {
  if (!conversion_) return;
  converted.resize(2 * count);
  if (!conversion_->convert(count, x, y, converted.data(), converted.data() + count))
    throw ApplyError("PROJ nie przeliczył punktów (za mało pamięci); nie zapisano pliku wynikowego", 3);
  x = converted.data();
  y = converted.data() + count;
}

bool Transformation::toFitSystem(std::size_t count, const long double* x, const long double* y, long double* cx,
                                 long double* cy) const {
  if (!conversion_) return false;
  if (!conversion_->convert(count, x, y, cx, cy))
    throw ApplyError("PROJ nie przeliczył punktów (za mało pamięci); nie zapisano pliku wynikowego", 3);
  return true;
}

void Transformation::transform(std::size_t count, const long double* x, const long double* y, long double* X,
                               long double* Y, long double* dx, long double* dy, bool hausbrandt) const {
  std::vector<long double> converted;
  convert(count, x, y, converted);
  transformConverted(count, x, y, X, Y, dx, dy, hausbrandt);
}

void Transformation::transformConverted(std::size_t count, const long double* x, const long double* y, long double* X,
                                        long double* Y, long double* dx, long double* dy, bool hausbrandt) const {
  constexpr std::ptrdiff_t s = sizeof(long double);
  // A point that is not finite gets NaN, which the callers check for; that
  // status says only that there was one.  Any other failure leaves the
  // outputs unspecified: no figure of this call may be written.
  const vexfit_status st =
      hausbrandt && tables_->correction != nullptr
          ? vexfit_correction_transform(tables_->correction, count, x, s, y, s, X, s, Y, s, dx, s, dy, s, nullptr, 0,
                                        VEXFIT_ADD_CORRECTION, nullptr)
          : vexfit_transform(tables_->handle, count, x, s, y, s, X, s, Y, s, dx, s, dy, s,
                             hausbrandt ? VEXFIT_ADD_CORRECTION : VEXFIT_NO_CORRECTION, nullptr);
  if (st != VEXFIT_OK && st != VEXFIT_E_NOT_FINITE)
    throw ApplyError("biblioteka vexfit nie przekształciła punktów (" + libraryStatusText(st) +
                         "); nie zapisano pliku wynikowego",
                     3);
}

void Transformation::transformForText(std::size_t count, const long double* x, const long double* y,
                                      long double* X, long double* Y, int decimals, bool hausbrandt) const {
  // The PROJ step first, once for both sums; every computation below is
  // of the converted points.
  std::vector<long double> converted;
  convert(count, x, y, converted);
  transformConvertedForText(count, x, y, X, Y, decimals, hausbrandt);
}

void Transformation::transformConvertedForText(std::size_t count, const long double* x, const long double* y,
                                               long double* X, long double* Y, int decimals, bool hausbrandt) const {
  const BatchCorrection& batch = batchCorrection();
  if (!hausbrandt || tables_->correction != nullptr || decimals >= 9 || batch.flags == 0 || count == 0) {
    transformConverted(count, x, y, X, Y, nullptr, nullptr, hausbrandt);
    return;
  }
  constexpr std::ptrdiff_t s = sizeof(long double);
  // The batch's bound on dx, dy (1e-9 m) and the roundings of X + dx.
  constexpr long double margin = 1.5e-9L;
  // The corrections, in memory each thread keeps from call to call.
  thread_local std::vector<long double> d;
  d.resize(2 * count);
  long double *dx = d.data(), *dy = dx + count;
  const vexfit_status st =
      vexfit_transform(tables_->handle, count, x, s, y, s, X, s, Y, s, dx, s, dy, s, batch.flags, &batch.options);
  if (st != VEXFIT_OK && st != VEXFIT_E_NOT_FINITE) {
    transformConverted(count, x, y, X, Y, nullptr, nullptr, true);  // as the exact computation fails or succeeds
    return;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const long double Xk = X[i] + dx[i], Yk = Y[i] + dy[i];
    if (nearRoundingBoundary(Xk, decimals, margin) || nearRoundingBoundary(Yk, decimals, margin)) {
      transformConverted(1, x + i, y + i, X + i, Y + i, nullptr, nullptr, true);
    } else {
      X[i] = Xk;
      Y[i] = Yk;
    }
  }
}

}  // namespace tp
