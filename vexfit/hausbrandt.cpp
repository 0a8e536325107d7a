#include "hausbrandt.h"

#include <cmath>


namespace vexfit {

namespace {

// Model position and residual of control point i, read from the tables or
// from the index's copy.  FromIndex and FromTablesSplit give the same
// values bit for bit, so do the arithmetic of dist2 and residual below on
// either form: the result does not depend on whether the index exists.
struct FromTables {
  const ControlResiduals& cr;
  ControlPosition operator()(int32_t i) const {
    return {cr.x2[i] - cr.vx[i], cr.y2[i] - cr.vy[i], cr.vx[i], cr.vy[i]};
  }
};
struct FromTablesSplit {
  const ControlResiduals& cr;
  SplitPosition operator()(int32_t i) const {
    SplitPosition s;
    split({cr.x2[i] - cr.vx[i], cr.y2[i] - cr.vy[i], cr.vx[i], cr.vy[i]}, s);
    return s;
  }
};
struct FromIndex {
  const SplitPosition* p;  // rows 1..n at p[0..n-1]
  const SplitPosition& operator()(int32_t i) const { return p[i - 1]; }
};

long double dist2(const ControlPosition& a, long double X, long double Y) {
  const long double ex = X - a.px, ey = Y - a.py;
  return ex * ex + ey * ey;
}
long double dist2(const SplitPosition& a, long double X, long double Y) {
  const long double ex = (X - a.pxh) - a.pxl, ey = (Y - a.pyh) - a.pyl;
  return ex * ex + ey * ey;
}
long double res_x(const ControlPosition& a) { return a.vx; }
long double res_y(const ControlPosition& a) { return a.vy; }
long double res_x(const SplitPosition& a) { return static_cast<long double>(a.vxh) + a.vxl; }
long double res_y(const SplitPosition& a) { return static_cast<long double>(a.vyh) + a.vyl; }

bool all_split(const ControlResiduals& cr) {
  SplitPosition s;
  for (int32_t i = 1; i <= cr.n; ++i)
    if (!split({cr.x2[i] - cr.vx[i], cr.y2[i] - cr.vy[i], cr.vx[i], cr.vy[i]}, s))
      return false;
  return true;
}

// Weighted sums without a coincident control position: every d_i exceeds
// the tolerance, so every d_i^2 > 0.  Two terms share one division:
// 1/a = b/(ab), 1/b = a/(ab), a and b the squared distances.  Should a
// product overflow (distances beyond 1e1200 m) the sums are redone term by
// term, and when every weight underflows the plain mean is the limit.
template <class Source>
void weighted(const Source& at, int32_t n, long double X, long double Y,
              long double& dx, long double& dy) {
  long double sw = 0, swx = 0, swy = 0;
  int32_t i = 1;
  auto d2 = [&](const auto& a) { return dist2(a, X, Y); };
  for (; i + 1 <= n; i += 2) {
    const auto& a = at(i);
    const auto& b = at(i + 1);
    const long double da = d2(a), db = d2(b);
    const long double inv = 1 / (da * db);
    const long double wa = db * inv, wb = da * inv;
    sw += wa + wb;
    swx += wa * res_x(a) + wb * res_x(b);
    swy += wa * res_y(a) + wb * res_y(b);
  }
  for (; i <= n; ++i) {
    const auto& a = at(i);
    const long double w = 1 / d2(a);
    sw += w;
    swx += w * res_x(a);
    swy += w * res_y(a);
  }
  if (!(sw > 0 && std::isfinite(sw) && std::isfinite(swx) && std::isfinite(swy))) {
    sw = swx = swy = 0;
    for (i = 1; i <= n; ++i) {
      const auto& a = at(i);
      const long double w = 1 / d2(a);
      sw += w;
      swx += w * res_x(a);
      swy += w * res_y(a);
    }
  }
  if (sw > 0 && std::isfinite(sw)) {
    dx = swx / sw;
    dy = swy / sw;
  } else {
    long double mx = 0, my = 0;
    for (i = 1; i <= n; ++i) {
      mx += res_x(at(i));
      my += res_y(at(i));
    }
    dx = mx / n;
    dy = my / n;
  }
}

// Mean residual of the control positions within t of (X, Y); false if none.
bool coincident_scan(const ControlResiduals& cr, long double t, long double X,
                     long double Y, long double& dx, long double& dy) {
  CoincidentMean mean(X, Y, t * t);
  for (int32_t i = 1; i <= cr.n; ++i) mean.offer(cr, i);
  return mean.result(dx, dy);
}

}  // namespace

void hausbrandt(const ControlResiduals& cr, const ControlIndex* index,
                long double X, long double Y, long double& dx,
                long double& dy) {
  if (std::isnan(X) || std::isnan(Y)) {  // no distances to weigh by
    dx = dy = X + Y;
    return;
  }
  if (index != nullptr) {
    if (index->coincident(cr, X, Y, dx, dy)) return;
    if (const SplitPosition* p = index->positions())
      weighted(FromIndex{p}, cr.n, X, Y, dx, dy);
    else
      weighted(FromTables{cr}, cr.n, X, Y, dx, dy);
    return;
  }
  const long double t = coincidence_tolerance(largest_position(cr));
  if (coincident_scan(cr, t, X, Y, dx, dy)) return;
  if (all_split(cr))
    weighted(FromTablesSplit{cr}, cr.n, X, Y, dx, dy);
  else
    weighted(FromTables{cr}, cr.n, X, Y, dx, dy);
}

}  // namespace vexfit
