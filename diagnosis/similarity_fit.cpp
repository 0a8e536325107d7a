#include "diagnosis/similarity_fit.h"

#include <cmath>

namespace tp {

SimilarityFit fitSimilarity(const long double* x1, const long double* y1, const long double* x2,
                            const long double* y2, std::int32_t n, bool swapSecondary) {
  SimilarityFit f;
  if (n < 3) return f;
  const long double* qx = swapSecondary ? y2 : x2;
  const long double* qy = swapSecondary ? x2 : y2;
  long double mx = 0, my = 0, mX = 0, mY = 0;
  for (std::int32_t i = 1; i <= n; ++i) mx += x1[i], my += y1[i], mX += qx[i], mY += qy[i];
  mx /= n, my /= n, mX /= n, mY /= n;
  long double pp = 0, qq = 0, dot = 0, cross = 0;
  for (std::int32_t i = 1; i <= n; ++i) {
    const long double px = x1[i] - mx, py = y1[i] - my, ux = qx[i] - mX, uy = qy[i] - mY;
    pp += px * px + py * py;
    qq += ux * ux + uy * uy;
    dot += px * ux + py * uy;
    cross += px * uy - py * ux;
  }
  if (!(pp > 0) || !std::isfinite(pp + qq)) return f;
  const long double ss = qq - (dot * dot + cross * cross) / pp;
  f.ok = true;
  f.m0 = std::sqrt((ss > 0 ? ss : 0) / (2 * n - 4));
  f.rotation = std::atan2(cross, dot);
  f.scale = std::sqrt(dot * dot + cross * cross) / pp;
  return f;
}

}  // namespace tp
