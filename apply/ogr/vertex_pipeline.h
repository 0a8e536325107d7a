// What happens to one vertex of a vector dataset, as GDAL's coordinate
// transformation, so that OGR walks every vertex of every geometry
// (points, lines, polygons and their rings, multi forms, collections,
// curves' control points):
//
//   1. the layer's own system reprojected into the transformation's
//      primary system with PROJ, when asked (--reproject-input);
//   2. counted when outside the area of use of the primary system
//      (its bounding rectangle in that system's coordinates) and when
//      outside the control points' area (points/control_area.h); after
//      a saved PROJ step (--s_srs/--t_srs of the run) the control points
//      are in its converted system, and the vertex is tested there, once
//      converted by that step;
//   3. the saved transformation, 80-bit, on the exact doubles, with the
//      Hausbrandt correction unless told otherwise (the PROJ step, if
//      any, done once for the test and the fit);
//   4. counted when outside the area of use of the secondary system;
//   5. reprojected with PROJ from the secondary system into the output's
//      (--t_srs, or WGS 84 for KML and GPX);
//   6. rounded to the given decimals (the nearest double of the decimal
//      text), when asked.
//
// Axes: GDAL gives x east and y north (the traditional GIS order every
// spatial reference of the module is set to), the transformation takes
// the surveyors' x north and y east.  So a vertex (gx, gy) goes in as
// (x, y) = (gy, gx) and comes back as (gx', gy') = (Y, X).  z and m are
// left as they are (PROJ may change z in a 3D reprojection).
//
// The counts are the object's own: every thread works on a Clone() and
// the caller adds the clones' counts up.  The PROJ transformations are
// cloned with it (they are not to be shared between threads).  GDAL calls
// Transform, and no exception may pass through GDAL: a failure of the
// transformation itself (the library's, Transformation::transform) fails
// every vertex of the call and is kept, for the caller to throw.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>

#include <ogr_spatialref.h>

#include "apply/ogr/ogr_crs.h"
#include "apply/progress.h"
#include "apply/transformation.h"
#include "points/control_area.h"

namespace tp::ogr {

struct VertexCounts {
  std::uint64_t vertices = 0;           // through the saved transformation
  std::uint64_t outsideControl = 0;     // outside the control points' area
  std::uint64_t outsideSourceArea = 0;  // outside the primary system's area of use
  std::uint64_t outsideTargetArea = 0;  // outside the secondary system's area of use
  std::uint64_t failed = 0;             // not finite, or refused by PROJ
  VertexCounts& operator+=(const VertexCounts& o);
};

struct VertexPipelineSetup {
  const Transformation* transformation = nullptr;
  bool hausbrandt = true;
  const ControlArea* controlArea = nullptr;  // null: not counted
  std::optional<Bounds> sourceArea, targetArea;
  // Borrowed; cloned by the pipeline.  Null: no reprojection.
  const OGRCoordinateTransformation* input = nullptr;
  const OGRCoordinateTransformation* output = nullptr;
  OGRSpatialReference* outputCrs = nullptr;  // borrowed; what GetTargetCS says
  std::optional<int> decimals;
  // Borrowed, may be null: once it is cancelled, a long geometry stops
  // within its next 256 vertices (they all fail).
  const Progress* progress = nullptr;
};

class VertexPipeline : public OGRCoordinateTransformation {
 public:
  explicit VertexPipeline(const VertexPipelineSetup& setup);

  OGRSpatialReference* GetSourceCS() override { return nullptr; }
  OGRSpatialReference* GetTargetCS() override { return setup_.outputCrs; }
  // Vertices whose result is not finite, or which PROJ refuses, get
  // FALSE in pabSuccess.
  int Transform(int nCount, double* x, double* y, double* z, double* t, int* pabSuccess) override;
  OGRCoordinateTransformation* Clone() const override { return new VertexPipeline(setup_); }
  // The saved transformation has no inverse.
  OGRCoordinateTransformation* GetInverse() const override { return nullptr; }

  // One point given in the surveyors' axes and long double (a CSV column
  // pair): steps 1 to 5 on (north, east); false when it fails.  The
  // result is in the surveyors' axes too, long double unless a
  // reprojection went through double; the caller rounds.
  bool transformSurveyPoint(long double north, long double east, long double& outNorth, long double& outEast);

  const VertexCounts& counts() const { return counts_; }
  // The failure kept by Transform, if any.
  std::exception_ptr failure() const { return failure_; }
  const VertexPipelineSetup& setup() const { return setup_; }

 private:
  // The primary system's area of use, and without a PROJ step the
  // control points' area, on the vertex as it comes (GDAL's axes).
  void countSource(double gx, double gy);
  // The control points' area on a vertex after the saved PROJ step
  // (surveyors' axes); a point PROJ cannot convert is not counted.
  void countConverted(long double north, long double east);
  VertexPipelineSetup setup_;
  std::unique_ptr<OGRCoordinateTransformation> input_, output_;
  VertexCounts counts_;
  std::exception_ptr failure_;
};

// The nearest double of v rounded to the given decimals (0..9): the value
// the decimal text of v with that many decimals reads back as.
double roundedToDecimals(long double v, int decimals);

}  // namespace tp::ogr
