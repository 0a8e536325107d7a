#include "diagnosis/affine_orientation.h"

#include <cmath>

namespace tp {

Orientation affineOrientation(const long double* x1, const long double* y1, const long double* x2,
                              const long double* y2, std::int32_t n) {
  if (n < 3) return Orientation::Undetermined;
  long double mx = 0, my = 0, mX = 0, mY = 0;
  for (std::int32_t i = 1; i <= n; ++i) mx += x1[i], my += y1[i], mX += x2[i], mY += y2[i];
  mx /= n, my /= n, mX /= n, mY /= n;
  long double pxx = 0, pxy = 0, pyy = 0, qxpx = 0, qxpy = 0, qypx = 0, qypy = 0;
  for (std::int32_t i = 1; i <= n; ++i) {
    const long double px = x1[i] - mx, py = y1[i] - my, qx = x2[i] - mX, qy = y2[i] - mY;
    pxx += px * px, pxy += px * py, pyy += py * py;
    qxpx += qx * px, qxpy += qx * py, qypx += qy * px, qypy += qy * py;
  }
  const long double dp = pxx * pyy - pxy * pxy;
  if (!(dp > 0)) return Orientation::Undetermined;
  const long double det = (qxpx * qypy - qxpy * qypx) / dp;
  if (!std::isfinite(det) || std::fabs(det) <= 1e-6L) return Orientation::Undetermined;
  return det < 0 ? Orientation::Opposite : Orientation::Same;
}

}  // namespace tp
