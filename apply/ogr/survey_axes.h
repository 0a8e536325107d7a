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
#include <exception>
#include <mutex>

#include <ogr_spatialref.h>

#include "apply/transformation.h"

namespace tp {

// The first failure of the transformation inside Transform, which GDAL
// calls (from several threads) and through which no exception may pass:
// kept here and thrown by the caller once the threads have ended.
class TransformFailure {
 public:
  void keep(std::exception_ptr e) {
    std::lock_guard lock(m_);
    if (!e_) e_ = e;
  }
  void rethrow() {
    std::lock_guard lock(m_);
    if (e_) std::rethrow_exception(e_);
  }

 private:
  std::mutex m_;
  std::exception_ptr e_;
};

class SurveyAxesTransformation : public OGRCoordinateTransformation {
 public:
  // target (may be null) is borrowed and must outlive this object, and so
  // must failure (may be null: a failure is then a vertex that failed).
  SurveyAxesTransformation(const Transformation& t, bool hausbrandt, OGRSpatialReference* target,
                           std::atomic<std::uint64_t>* vertices = nullptr, TransformFailure* failure = nullptr)
      : t_(t), hausbrandt_(hausbrandt), target_(target), vertices_(vertices), failure_(failure) {}

  OGRSpatialReference* GetSourceCS() override { return nullptr; }
  OGRSpatialReference* GetTargetCS() override { return target_; }
  // Vertices whose result is not finite get FALSE in pabSuccess; when the
  // transformation itself fails, every vertex does and the failure is kept.
  int Transform(int nCount, double* x, double* y, double* z, double* t, int* pabSuccess) override;
  OGRCoordinateTransformation* Clone() const override {
    return new SurveyAxesTransformation(t_, hausbrandt_, target_, vertices_, failure_);
  }
  // The saved transformation has no inverse.
  OGRCoordinateTransformation* GetInverse() const override { return nullptr; }

 private:
  const Transformation& t_;
  bool hausbrandt_;
  OGRSpatialReference* target_;
  std::atomic<std::uint64_t>* vertices_;
  TransformFailure* failure_;
};

}  // namespace tp
