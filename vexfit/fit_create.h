// Creating the state of a fit from the control points: argument checks,
// copies of the inputs, centring and the model's least squares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "fit_outcome.h"
#include "fit_state.h"

namespace vexfit {

// n values of type T (long double or double) from `p`, `stride` bytes apart.
template <class T>
struct Column {
  const T* p = nullptr;
  std::ptrdiff_t stride = sizeof(T);
};

// Which dependence counts as a rank defect (rank_test.h): up to the
// precision of the coordinates (what the entries use), or up to rounding
// alone (for comparisons in tests).
enum class RankRule { precision, rounding };

// Fits `model` (degree ignored for the isometric model) to the n control
// points.  precision: the uncertainty of x1, y1 (0: the default floor; see
// rank_test.h).  threads: as vexfit_options.threads (0: the library's
// choice).  On success `out` holds the new state; throws std::bad_alloc
// when memory runs out.
template <class T>
FitOutcome create_fit(Model model, int32_t degree, int32_t n, Column<T> x1, Column<T> y1,
                      Column<T> x2, Column<T> y2, long double precision,
                      std::shared_ptr<FitState>& out, RankRule rule = RankRule::precision,
                      int32_t threads = 0);

// The same on rows 1..n of tables that the caller keeps unchanged while the
// state lives (the table entries of vexfit.h): nothing is copied, and the
// residuals are written into vx[1..n], vy[1..n].
FitOutcome create_fit_on_tables(Model model, int32_t degree, int32_t n, const long double* x1,
                                const long double* y1, const long double* x2,
                                const long double* y2, long double* vx, long double* vy,
                                std::shared_ptr<FitState>& out);

}  // namespace vexfit
