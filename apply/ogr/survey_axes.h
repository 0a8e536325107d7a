// The saved transformation as GDAL's coordinate transformation, so that
// OGR walks every vertex of every geometry (points, lines, polygons and
// their rings, multi forms, collections, curves' control points).
//
// Axes: GDAL gives x east and y north (the traditional GIS order the
// output's spatial reference is set to), the transformation takes the
// surveyors' x north and y east.  So a vertex (gx, gy) goes in as
// (x, y) = (gy, gx) and comes back as (gx', gy') = (Y, X).  z and m are
// left as they are.  The 80-bit transformation works on the exact doubles
// and its result is rounded to double once.
#pragma once

#include <atomic>
#include <cstdint>

#include <ogr_spatialref.h>

#include "apply/transformation.h"

namespace tp {

class SurveyAxesTransformation : public OGRCoordinateTransformation {
 public:
  // target (may be null) is borrowed and must outlive this object.
  SurveyAxesTransformation(const Transformation& t, bool hausbrandt, OGRSpatialReference* target,
                           std::atomic<std::uint64_t>* vertices = nullptr)
      : t_(t), hausbrandt_(hausbrandt), target_(target), vertices_(vertices) {}

  OGRSpatialReference* GetSourceCS() override { return nullptr; }
  OGRSpatialReference* GetTargetCS() override { return target_; }
  // Vertices whose result is not finite get FALSE in pabSuccess.
  int Transform(int nCount, double* x, double* y, double* z, double* t, int* pabSuccess) override;
  OGRCoordinateTransformation* Clone() const override {
    return new SurveyAxesTransformation(t_, hausbrandt_, target_, vertices_);
  }
  // The saved transformation has no inverse.
  OGRCoordinateTransformation* GetInverse() const override { return nullptr; }

 private:
  const Transformation& t_;
  bool hausbrandt_;
  OGRSpatialReference* target_;
  std::atomic<std::uint64_t>* vertices_;
};

}  // namespace tp
