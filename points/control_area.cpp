#include "points/control_area.h"

#include <algorithm>
#include <cmath>

namespace tp {

namespace {

using V = ControlArea::Vertex;

// Twice the signed area of (o, a, b): positive for a left turn.
long double cross(const V& o, const V& a, const V& b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

long double segmentDistance(const V& a, const V& b, long double x, long double y) {
  const long double dx = b.x - a.x, dy = b.y - a.y;
  const long double len2 = dx * dx + dy * dy;
  long double t = len2 > 0 ? ((x - a.x) * dx + (y - a.y) * dy) / len2 : 0;
  t = std::clamp(t, 0.0L, 1.0L);
  return std::hypot(x - (a.x + t * dx), y - (a.y + t * dy));
}

}  // namespace

ControlArea::ControlArea(const long double* x, const long double* y, std::size_t n, long double margin)
    : margin_(margin > 0 ? margin : 0) {
  std::vector<V> p;
  p.reserve(n);
  for (std::size_t i = 0; i < n; ++i)
    if (std::isfinite(x[i]) && std::isfinite(y[i])) p.push_back({x[i], y[i]});
  if (p.empty()) return;
  std::sort(p.begin(), p.end(), [](const V& a, const V& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  p.erase(std::unique(p.begin(), p.end(), [](const V& a, const V& b) { return a.x == b.x && a.y == b.y; }), p.end());
  if (p.size() < 3) {
    hull_ = p;
  } else {
    // Lower hull left to right, then upper hull right to left; a turn
    // that is not strictly left drops the middle point.
    std::vector<V> h(2 * p.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
      while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
      h[k++] = p[i];
    }
    for (std::size_t i = p.size() - 1, lower = k + 1; i-- > 0;) {
      while (k >= lower && cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
      h[k++] = p[i];
    }
    h.resize(k - 1);  // the last point is the first
    hull_ = std::move(h);
  }
  minX_ = maxX_ = hull_[0].x;
  minY_ = maxY_ = hull_[0].y;
  for (const V& v : hull_) {
    minX_ = std::min(minX_, v.x);
    maxX_ = std::max(maxX_, v.x);
    minY_ = std::min(minY_, v.y);
    maxY_ = std::max(maxY_, v.y);
  }
  // The diameter is attained between hull vertices; h is small.
  for (std::size_t i = 0; i < hull_.size(); ++i)
    for (std::size_t j = i + 1; j < hull_.size(); ++j)
      diameter_ = std::max(diameter_, std::hypot(hull_[i].x - hull_[j].x, hull_[i].y - hull_[j].y));
  if (hull_.size() < 3) return;
  // The rectangle of the bounding box's proportions about the centroid of
  // the vertices (inside the convex hull), scaled by t in (0, 1): it lies
  // in the hull exactly when its four corners do.  Bisection on t keeps
  // the largest scale found inside.
  long double cx = 0, cy = 0;
  for (const V& v : hull_) {
    cx += v.x;
    cy += v.y;
  }
  cx /= static_cast<long double>(hull_.size());
  cy /= static_cast<long double>(hull_.size());
  const long double hw = std::max(cx - minX_, maxX_ - cx), hh = std::max(cy - minY_, maxY_ - cy);
  long double lo = 0, hi = 1;
  for (int k = 0; k < 40; ++k) {
    const long double t = (lo + hi) / 2, w = t * hw, h = t * hh;
    if (insideHull(cx - w, cy - h) && insideHull(cx + w, cy - h) && insideHull(cx + w, cy + h) &&
        insideHull(cx - w, cy + h))
      lo = t;
    else
      hi = t;
  }
  if (lo > 0) {
    innerMinX_ = cx - lo * hw;
    innerMaxX_ = cx + lo * hw;
    innerMinY_ = cy - lo * hh;
    innerMaxY_ = cy + lo * hh;
  }
}

long double ControlArea::distanceToHull(long double x, long double y) const {
  if (hull_.size() == 1) return std::hypot(x - hull_[0].x, y - hull_[0].y);
  long double d = INFINITY;
  for (std::size_t i = 0; i < hull_.size(); ++i) {
    const V& a = hull_[i];
    const V& b = hull_[(i + 1) % hull_.size()];
    d = std::min(d, segmentDistance(a, b, x, y));
  }
  return d;
}

bool ControlArea::insideHull(long double x, long double y) const {
  const std::size_t h = hull_.size();
  if (h < 3) return false;
  // The fan from hull_[0]: the triangle (0, i, i + 1) whose wedge holds p.
  const V p{x, y};
  const V& o = hull_[0];
  if (cross(o, hull_[1], p) < 0 || cross(o, hull_[h - 1], p) > 0) return false;
  std::size_t lo = 1, hi = h - 1;
  while (hi - lo > 1) {
    const std::size_t mid = (lo + hi) / 2;
    if (cross(o, hull_[mid], p) >= 0)
      lo = mid;
    else
      hi = mid;
  }
  return cross(hull_[lo], hull_[lo + 1], p) >= 0;
}

bool ControlArea::contains(long double x, long double y) const {
  if (hull_.empty() || !std::isfinite(x) || !std::isfinite(y)) return false;
  if (x >= innerMinX_ && x <= innerMaxX_ && y >= innerMinY_ && y <= innerMaxY_) return true;
  if (x < minX_ - margin_ || x > maxX_ + margin_ || y < minY_ - margin_ || y > maxY_ + margin_) return false;
  return insideHull(x, y) || distanceToHull(x, y) <= margin_;
}

long double ControlArea::distanceOutside(long double x, long double y) const {
  if (hull_.empty() || !std::isfinite(x) || !std::isfinite(y)) return INFINITY;
  if (x >= innerMinX_ && x <= innerMaxX_ && y >= innerMinY_ && y <= innerMaxY_) return 0;
  return insideHull(x, y) ? 0 : distanceToHull(x, y);
}

long double defaultControlMargin(const ControlArea& unwidened) { return unwidened.diameter() * 0.05L; }

}  // namespace tp
