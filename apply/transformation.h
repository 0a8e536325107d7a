// A saved transformation ready to transform points: the same library code
// the run used, on the same 80-bit values, so that every point comes out
// bit for bit as the run that saved it would have put it.  A run whose
// primary coordinates were converted with PROJ (--s_srs/--t_srs) saved the
// pinned operation: every point goes through it first, then through the
// fit, as the run's points did.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "apply/saved_fit.h"
#include "points/coordinate_conversion.h"

namespace tp {

class Transformation {
 public:
  // Throws ApplyError (2) when the library refuses the saved values or
  // PROJ the saved operation, (3) when the PROJ module cannot be loaded.
  explicit Transformation(const SavedFit& fit);
  ~Transformation();
  Transformation(const Transformation&) = delete;
  Transformation& operator=(const Transformation&) = delete;

  // Points (x[i], y[i]), surveyors' axes (x north, y east), i < count:
  // X[i], Y[i] the final coordinates, with the saved correction (the
  // Hausbrandt correction unless the run recorded another) unless
  // hausbrandt is false; dx, dy (may be null) the correction.  Safe to
  // call from several threads at once.  A point that is not finite, or
  // that the saved PROJ operation cannot convert, gets NaN; throws
  // ApplyError (3) when the library or PROJ fails (its outputs then
  // hold nothing to write).
  void transform(std::size_t count, const long double* x, const long double* y, long double* X, long double* Y,
                 long double* dx, long double* dy, bool hausbrandt) const;

  // The same points for a text with `decimals` decimals (a list's output):
  // X[i], Y[i] print with those decimals exactly as transform()'s do, and
  // are computed faster where that is sure.  The Hausbrandt correction's
  // sums then go through the library's batch in double
  // (VEXFIT_FAST_CORRECTION, within 1e-9 m of the 80-bit sums), and a
  // point whose X or Y lies within 1.5e-9 m of a rounding boundary of its
  // text (text/fixed_point.h) is computed again in 80 bits, the run's rule
  // for its result files (results/point_entry.cpp).  Without the
  // correction, with another one, with 9 decimals and more (where every
  // point would be near a boundary) and with VEXFIT_SUMS=long-double
  // (fit/library_options.h): transform() itself.  The same failures.
  void transformForText(std::size_t count, const long double* x, const long double* y, long double* X,
                        long double* Y, int decimals, bool hausbrandt) const;

  const SavedFit& fit() const { return fit_; }
  // The PROJ operation before the fit, or null.
  const CoordinateConversion* conversion() const { return conversion_.get(); }

  // The saved PROJ step alone, for a caller that needs the points where
  // the fit works, as the control points' area does (the saved control
  // points' x1, y1 are the converted coordinates): (x[i], y[i]) in the
  // primary system into (cx[i], cy[i]), NaN where PROJ cannot convert the
  // point; true.  Without a conversion: false, and nothing is computed
  // (the points are already there).  Safe from several threads; throws
  // ApplyError (3) when PROJ fails.  The converted points then go on
  // through transformConverted() or transformConvertedForText(), which do
  // not convert them again.
  bool toFitSystem(std::size_t count, const long double* x, const long double* y, long double* cx,
                   long double* cy) const;
  // transform() and transformForText() of points already through
  // toFitSystem() (or of any points when there is no conversion).
  void transformConverted(std::size_t count, const long double* x, const long double* y, long double* X,
                          long double* Y, long double* dx, long double* dy, bool hausbrandt) const;
  void transformConvertedForText(std::size_t count, const long double* x, const long double* y, long double* X,
                                 long double* Y, int decimals, bool hausbrandt) const;

 private:
  // The PROJ step of the saved operation, if any: x, y then point into
  // `converted`.
  void convert(std::size_t count, const long double*& x, const long double*& y,
               std::vector<long double>& converted) const;
  struct Tables;
  SavedFit fit_;
  std::unique_ptr<Tables> tables_;
  std::shared_ptr<const CoordinateConversion> conversion_;
};

}  // namespace tp
