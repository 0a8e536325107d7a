#include "results/point_entry.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>

#include "fit/library_options.h"
#include "fit/library_status.h"

namespace tp {

PointTransformer::PointTransformer(const PointTables& tables, const SettledSettings& settings, const FitResult& fit,
                                   const vexfit_correction* correction)
    : PointTransformer(nullptr, tables, settings, fit) {
  if (!fit.handle) throw std::invalid_argument("PointTransformer: a fit without its handle");
  correction_ = correction;
}

PointTransformer::PointTransformer(PointEntry entry, const PointTables& tables, const SettledSettings& settings,
                                   const FitResult& fit)
    : entry_(entry),
      tables_(tables),
      n_(tables.controlCount),
      degree_(settings.degree),
      high_(tables.capacity()),
      fit_(fit) {}

TransformedPoint PointTransformer::operator()(std::int32_t i) const {
  TransformedPoint p;
  const PointTables& t = tables_;
  if (const std::uint8_t invalid = t.transform.invalid[i]; invalid != 0) {
    const long double none = std::numeric_limits<long double>::quiet_NaN();
    p = {none, none, none, none, none, none, none, invalid};
    return p;
  }
  if (correction_ != nullptr) {
    const vexfit_status s = vexfit_correction_transform(correction_, 1, &t.transform.x[i], 0, &t.transform.y[i], 0,
                                                        &p.X, 0, &p.Y, 0, &p.dx, 0, &p.dy, 0, nullptr, 0, 0, nullptr);
    if (s == VEXFIT_E_NO_MEMORY) throw std::bad_alloc();
    p.Xk = p.X + p.dx;
    p.Yk = p.Y + p.dy;
  } else if (entry_ != nullptr) {
    static constexpr std::int32_t kNoTable = 0;
    entry_(&t.transform.x[i], &t.transform.y[i], &p.X, &p.Y, &p.Xk, &p.Yk, &n_, &degree_, &fit_.scale, &fit_.xo,
           &fit_.yo, &fit_.Xo, &fit_.Yo, t.secondary.x, &high_, t.secondary.y, &high_, t.vx, &high_, t.vy, &high_,
           nullptr, &kNoTable, &p.dx, &p.dy);
  } else {
    // The figures of the per-point table entries, bit for bit.
    const vexfit_status s = vexfit_transform(fit_.handle.get(), 1, &t.transform.x[i], 0, &t.transform.y[i], 0, &p.X,
                                             0, &p.Y, 0, &p.dx, 0, &p.dy, 0, 0, nullptr);
    // A point that is not finite comes back as NaN, which the result files
    // report; every other failure stops the run.
    if (s != VEXFIT_E_NOT_FINITE) checkLibrary(s, "przekształcenie punktu nie powiodło się");
    p.Xk = p.X + p.dx;
    p.Yk = p.Y + p.dy;
  }
  p.dr = std::sqrt(p.dx * p.dx + p.dy * p.dy);
  return p;
}

// The batch gives X and Y bit for bit as the entry (the same long double
// arithmetic), and dx, dy within 1e-9 m of the entry's (the library's
// bound: its sums are in double where their rounding error allows).  Xk,
// Yk = X + dx, Y + dy and dr are formed here as the entry and operator()
// form them, so they lie within 1e-9 m (dr: sqrt(2) 1e-9 m) plus a few
// long double roundings of the entry's.  A printed text is the correctly
// rounded decimal of the binary value, so two values print alike unless a
// half-way point of the last decimal lies between them (or zero, since a
// negative value printed as zeros keeps its sign): a row where any of dx,
// dy, Xk, Yk, dr lies within 1.5e-9 m of such a point is computed again
// through the entry.  So every field prints as the entry's would,
// and a value that falls exactly on a half-way point (a tie, which the
// formatter breaks to even) is always one of those taken from the entry.
void PointTransformer::rows(std::int32_t first, std::int32_t last, int decimals, TransformedPoint* out) const {
  if (last < first) return;
  const std::size_t count = static_cast<std::size_t>(last - first) + 1;
  const PointTables& t = tables_;
  constexpr std::ptrdiff_t in = sizeof(long double), st = sizeof(TransformedPoint);
  if (correction_ != nullptr) {
    // Another correction than Hausbrandt: one computation for every point,
    // the same as operator()'s.
    const vexfit_status s =
        vexfit_correction_transform(correction_, count, &t.transform.x[first], in, &t.transform.y[first], in,
                                    &out[0].X, st, &out[0].Y, st, &out[0].dx, st, &out[0].dy, st, nullptr, 0, 0, nullptr);
    if (s == VEXFIT_E_NO_MEMORY) throw std::bad_alloc();
    for (std::size_t k = 0; k < count; ++k) {
      TransformedPoint& p = out[k];
      const std::int32_t i = first + static_cast<std::int32_t>(k);
      if (t.transform.invalid[i] != 0 || !(s == VEXFIT_OK || s == VEXFIT_E_NOT_FINITE)) {
        p = (*this)(i);
        continue;
      }
      p.invalidInput = 0;
      p.Xk = p.X + p.dx;
      p.Yk = p.Y + p.dy;
      p.dr = std::sqrt(p.dx * p.dx + p.dy * p.dy);
    }
    return;
  }
  const vexfit_status s =
      entry_ == nullptr ? vexfit_transform(fit_.handle.get(), count, &t.transform.x[first], in, &t.transform.y[first],
                                           in, &out[0].X, st, &out[0].Y, st, &out[0].dx, st, &out[0].dy, st,
                                           batchCorrection().flags, &batchCorrection().options)
                        : VEXFIT_E_ARGUMENT;
  // A batch that failed is done point by point below, where a failure of
  // the library stops the run.
  const bool usable = s == VEXFIT_OK || s == VEXFIT_E_NOT_FINITE;
  constexpr long double margin = 1.5e-9L;
  for (std::size_t k = 0; k < count; ++k) {
    TransformedPoint& p = out[k];
    const std::int32_t i = first + static_cast<std::int32_t>(k);
    if (usable && t.transform.invalid[i] == 0) {  // an invalid text: the entry's NaNs
      p.invalidInput = 0;
      p.Xk = p.X + p.dx;
      p.Yk = p.Y + p.dy;
      p.dr = std::sqrt(p.dx * p.dx + p.dy * p.dy);
      if (std::isfinite(p.X) && std::isfinite(p.Y) && !nearRoundingBoundary(p.dx, decimals, margin) &&
          !nearRoundingBoundary(p.dy, decimals, margin) && !nearRoundingBoundary(p.Xk, decimals, margin) &&
          !nearRoundingBoundary(p.Yk, decimals, margin) && !nearRoundingBoundary(p.dr, decimals, margin))
        continue;
    }
    p = (*this)(i);
  }
}

}  // namespace tp
