// The saved transformation as a GDAL transformer (GDALTransformerFunc)
// between the pixels of a source raster and the georeferenced coordinates
// of the output, or the output's pixels once its geotransform is set, for
// GDALSuggestedWarpOutput2 and GDAL's warper.
//
// Forward (source to output), for a source position (P, L), GDAL's pixel
// and line (0, 0 the top-left corner, a pixel's centre at + 0.5):
//   1. the primary coordinates: (x, y) = (P, L) for PrimaryAxes::Pixels;
//      for Survey the source's geotransform gives (east, north) and
//      (x, y) = (north, east);
//   2. (X, Y) = T(x, y), the saved transformation with its correction
//      unless told otherwise (Transformation::transform, 80-bit);
//   3. (east, north) = (Y, X), and with an output geotransform its pixel
//      and line.
// Inverse (output to source), what the warper asks for every output
// pixel: (X, Y) from step 3 backwards, then (x, y) with T(x, y) = (X, Y)
// by Newton's method: the first step from the model's derivative at the
// primary centroid, every step x += J^-1 (X - T(x)) with J the model's
// derivative (without the correction, forward differences with step
// 1e-6 of the control area's half extent) at the current point and T the
// whole transformation.  The correction varies by millimetres over
// metres, so the iteration converges like Newton's on the model and then
// linearly with a factor of about |dcorrection| / |dmodel| (1e-4 and
// less); it stops when a step is below 1e-9 of the half extent (1e-5 px
// on a sheet of 10 000 px) and fails after 40 steps or on a value that is
// not finite: that position gets FALSE in panSuccess.  Step 1 backwards
// follows.
//
// z is left as it is.  A failure of the library itself (an exception of
// Transformation::transform) fails every position of the call and is
// kept, since no exception may pass through GDAL; the caller rethrows it
// after the warp.  Not to be shared between threads (GDAL's warper
// cannot clone it and warps on one thread).
#pragma once

#include <gdal_alg.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <exception>
#include <optional>

#include "apply/control_point_exports.h"
#include "apply/transformation.h"

namespace tp::ogr {

class RasterTransformer {
 public:
  using Geotransform = std::array<double, 6>;
  // sourceGeotransform: required for Survey, ignored for Pixels.
  RasterTransformer(const Transformation& t, bool correction, PrimaryAxes axes,
                    const std::optional<Geotransform>& sourceGeotransform);
  RasterTransformer(const RasterTransformer&) = delete;
  RasterTransformer& operator=(const RasterTransformer&) = delete;

  // From now on the output side is the output's pixel and line.
  void setOutputGeotransform(const Geotransform& gt);

  // What GDAL calls; arg is the RasterTransformer.
  static int transform(void* arg, int bDstToSrc, int nPointCount, double* x, double* y, double* z, int* panSuccess);
  GDALTransformerFunc function() const { return &RasterTransformer::transform; }
  // The argument GDAL passes back (it begins with GDAL's transformer
  // record, as GDAL's own transformers do).
  void* argument() { return &arg_; }

  // The inverse on primary coordinates: X, Y given, x, y found; false
  // where it failed (x, y then NaN).
  void invert(std::size_t n, const long double* X, const long double* Y, long double* x, long double* y,
              bool* ok) const;

  std::exception_ptr failure() const { return failure_; }
  std::uint64_t failedPositions() const { return failedPositions_; }

 private:
  int run(bool dstToSrc, int n, double* x, double* y, int* ok);
  // The model without its correction at n points.
  void model(std::size_t n, const long double* x, const long double* y, long double* X, long double* Y) const;

  struct Argument {
    GDALTransformerInfo info;  // first: GDAL reads it through the argument
    RasterTransformer* self;
  };
  Argument arg_;
  const Transformation& t_;
  bool correction_;
  PrimaryAxes axes_;
  Geotransform source_{}, sourceInverse_{};
  std::optional<Geotransform> output_;
  Geotransform outputInverse_{};
  // The model's derivative at the centroid, inverted: the first Newton step.
  long double cx_ = 0, cy_ = 0, cX_ = 0, cY_ = 0;
  long double j0inv_[4] = {0, 0, 0, 0};
  long double step_ = 0, tolerance_ = 0;
  std::exception_ptr failure_;
  std::uint64_t failedPositions_ = 0;
};

}  // namespace tp::ogr
