#include "hausbrandt.h"

#include <cmath>

#include "centring.h"

namespace vexfit {

namespace {

void plain_mean(const ControlResiduals& cr, long double& dx, long double& dy) {
  dx = compensated_sum(cr.vx, cr.n) / cr.n;
  dy = compensated_sum(cr.vy, cr.n) / cr.n;
}

// Weighted sums without a coincident control position: every d_i exceeds
// the tolerance, so every d_i^2 > 0.
void weighted(const ControlResiduals& cr, long double X, long double Y,
              long double& dx, long double& dy) {
  long double sw = 0, swx = 0, swy = 0;
  for (int32_t i = 1; i <= cr.n; ++i) {
    const long double ex = X - (cr.x2[i] - cr.vx[i]);
    const long double ey = Y - (cr.y2[i] - cr.vy[i]);
    const long double w = 1 / (ex * ex + ey * ey);
    sw += w;
    swx += w * cr.vx[i];
    swy += w * cr.vy[i];
  }
  if (sw > 0 && std::isfinite(sw)) {
    dx = swx / sw;
    dy = swy / sw;
  } else {
    plain_mean(cr, dx, dy);
  }
}

// Mean residual of the control positions within t of (X, Y); false if none.
bool coincident_scan(const ControlResiduals& cr, long double t, long double X,
                     long double Y, long double& dx, long double& dy) {
  const long double t2 = t * t;
  long double sx = 0, sy = 0;
  int32_t count = 0;
  for (int32_t i = 1; i <= cr.n; ++i) {
    const long double ex = X - (cr.x2[i] - cr.vx[i]);
    const long double ey = Y - (cr.y2[i] - cr.vy[i]);
    if (ex * ex + ey * ey <= t2) {
      sx += cr.vx[i];
      sy += cr.vy[i];
      ++count;
    }
  }
  if (count == 0) return false;
  dx = count == 1 ? sx : sx / count;
  dy = count == 1 ? sy : sy / count;
  return true;
}

}  // namespace

void hausbrandt(const ControlResiduals& cr, const ControlIndex* index,
                long double X, long double Y, long double& dx,
                long double& dy) {
  if (index != nullptr) {
    if (!index->coincident(X, Y, dx, dy)) weighted(cr, X, Y, dx, dy);
    return;
  }
  const long double t = coincidence_tolerance(largest_position(cr));
  if (!coincident_scan(cr, t, X, Y, dx, dy)) weighted(cr, X, Y, dx, dy);
}

}  // namespace vexfit
