// The transformation of the points of the transform table through the
// run's fit, one at a time or many at once.
#pragma once

#include <cstdint>

#include "fit/fit_report.h"
#include "points/point_tables.h"
#include "text/fixed_point.h"  // nearRoundingBoundary
#include "fit/run_settings.h"
#include "vexfit2.h"
#include "vexfit_correction.h"

namespace tp {

// A stand-in for the library in tests and benchmarks: the signature of
// the per-point table entries (every argument by pointer; tables with their
// highest index).  It receives no fit vector (null, highest index 0).
using PointEntry = void (*)(const long double* x, const long double* y, long double* X, long double* Y,
                            long double* Xk, long double* Yk, const std::int32_t* n, const std::int32_t* degree,
                            const long double* scale, const long double* xo, const long double* yo,
                            const long double* Xo, const long double* Yo, const long double* x2,
                            const std::int32_t* x2High, const long double* y2, const std::int32_t* y2High,
                            const long double* vx, const std::int32_t* vxHigh, const long double* vy,
                            const std::int32_t* vyHigh, const long double* fit, const std::int32_t* fitHigh,
                            long double* dx, long double* dy);

// One transformed point: X, Y by the model, the correction dx, dy, the
// final Xk = X + dx, Yk = Y + dy and dr = |(dx, dy)|.
// A row whose coordinate text was invalid (invalidInput holds its
// kInvalidX / kInvalidY bits) is not sent through the entry: every value
// is NaN, which the fields print as stars, so that no result of it looks
// like a coordinate.  Such NaNs are no failure of the computation.
struct TransformedPoint {
  long double X = 0, Y = 0, Xk = 0, Yk = 0, dx = 0, dy = 0, dr = 0;
  std::uint8_t invalidInput = 0;
};

// What stays the same from call to call: the run's fit (its handle), or a
// stand-in entry.
class PointTransformer {
 public:
  // Through the fit's handle: one point at a time exactly as the library's
  // per-point figures, many at once through its batch (rows()).  With a
  // correction (a run that asks for one other than Hausbrandt; kept alive
  // by the caller), every point through it instead, one way for both.
  PointTransformer(const PointTables& tables, const SettledSettings& settings, const FitResult& fit,
                   const vexfit_correction* correction = nullptr);
  // Row by row through `entry`.
  PointTransformer(PointEntry entry, const PointTables& tables, const SettledSettings& settings, const FitResult& fit);

  // Row i of the transform table (NaNs for a row with an invalid
  // coordinate text).  Safe to call from several threads at once.  Throws
  // std::bad_alloc when the library has no memory for its control index.
  TransformedPoint operator()(std::int32_t i) const;

  // Rows first..last into out[0 .. last - first]: every field that the
  // result lines print with `decimals` decimals has the text that
  // operator() gives (see point_entry.cpp).  Safe from several threads.
  void rows(std::int32_t first, std::int32_t last, int decimals, TransformedPoint* out) const;

  // Whether rows() uses the batch (false: operator() row by row).
  bool batched() const { return entry_ == nullptr; }

 private:
  PointEntry entry_;
  const vexfit_correction* correction_ = nullptr;
  const PointTables& tables_;
  std::int32_t n_, degree_, high_;
  FitResult fit_;
};


}  // namespace tp
