// The area of the control points: the convex hull of their primary
// coordinates widened by a margin, the region in which a fitted
// transformation interpolates.  A point outside it is extrapolated: the
// model and the Hausbrandt correction there rest on no control point
// around it, and their error grows with the distance.
//
// Model: A = { p : dist(p, H) <= margin }, H the convex hull of the
// control points (a polygon, a segment for collinear points, one point),
// dist the Euclidean distance in the plane of the primary system, in its
// unit (metres).  The hull is Andrew's monotone chain (A. M. Andrew,
// "Another efficient algorithm for convex hulls in two dimensions",
// Information Processing Letters 9, 1979); collinear points on its edges
// are dropped.  Inside the hull the test is a binary search over the fan
// of triangles from the first hull vertex, O(log h); outside it, the
// distance to the nearest edge, O(h), for points within the hull's
// bounding box widened by the margin only.  Before either, a point in an
// axis-parallel rectangle inscribed in the hull (found once, by bisection
// on its size about the hull's centroid of vertices, its corners tested
// with the same fan) is inside at the cost of four comparisons.  Long
// double throughout: a
// point within about 1e-9 m of the boundary of A may fall either way.
#pragma once

#include <cstddef>
#include <vector>

namespace tp {

class ControlArea {
 public:
  ControlArea() = default;
  // The area of the points (x[i], y[i]), i < n; no point: an empty area
  // (nothing is inside).  margin >= 0.
  ControlArea(const long double* x, const long double* y, std::size_t n, long double margin);

  bool empty() const { return hull_.empty(); }
  // True when (x, y) lies in A.  Safe from several threads at once.
  bool contains(long double x, long double y) const;
  // The distance from (x, y) to the hull itself (without the margin), in
  // the unit of the coordinates: 0 inside it, infinity for an empty area
  // or a coordinate that is not finite.  Safe from several threads.
  long double distanceOutside(long double x, long double y) const;

  long double margin() const { return margin_; }
  // The largest distance between two control points (0 for one point).
  long double diameter() const { return diameter_; }
  // The hull's vertices, counterclockwise in (x, y), from the lowest x.
  struct Vertex {
    long double x, y;
  };
  const std::vector<Vertex>& hull() const { return hull_; }

 private:
  long double distanceToHull(long double x, long double y) const;
  bool insideHull(long double x, long double y) const;
  std::vector<Vertex> hull_;
  long double margin_ = 0, diameter_ = 0;
  long double minX_ = 0, maxX_ = 0, minY_ = 0, maxY_ = 0;
  // The inscribed rectangle; empty (lo > hi) without one.
  long double innerMinX_ = 1, innerMaxX_ = 0, innerMinY_ = 1, innerMaxY_ = 0;
};

// The margin the apply command uses unless told otherwise: 5 % of the
// diameter of the control points.
long double defaultControlMargin(const ControlArea& unwidened);

}  // namespace tp
