#include "results/point_entry.h"

#include <cmath>
#include <limits>

namespace tp {

TransformedPoint PointTransformer::operator()(std::int32_t i) const {
  TransformedPoint p;
  const PointTables& t = tables_;
  if (const std::uint8_t invalid = t.transform.invalid[i]; invalid != 0) {
    const long double none = std::numeric_limits<long double>::quiet_NaN();
    p = {none, none, none, none, none, none, none, invalid};
    return p;
  }
  entry_(&t.transform.x[i], &t.transform.y[i], &p.X, &p.Y, &p.Xk, &p.Yk, &n_, &degree_, &fit_.scale, &fit_.xo,
         &fit_.yo, &fit_.Xo, &fit_.Yo, t.secondary.x, &high_, t.secondary.y, &high_, t.vx, &high_, t.vy, &high_,
         t.fitVector, &high_, &p.dx, &p.dy);
  p.dr = std::sqrt(p.dx * p.dx + p.dy * p.dy);
  return p;
}

}  // namespace tp
