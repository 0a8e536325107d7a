#include "apply/ogr/raster_transformer.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "apply/apply_error.h"

namespace tp::ogr {

namespace {

constexpr int kMaxSteps = 40;

// The inverse of a geotransform (GDAL's layout: x = g0 + g1 P + g2 L,
// y = g3 + g4 P + g5 L); false when it has none.
bool inverted(const RasterTransformer::Geotransform& g, RasterTransformer::Geotransform& inv) {
  return GDALInvGeoTransform(const_cast<double*>(g.data()), inv.data()) != 0;
}

void apply(const RasterTransformer::Geotransform& g, double P, double L, double& x, double& y) {
  x = g[0] + g[1] * P + g[2] * L;
  y = g[3] + g[4] * P + g[5] * L;
}

}  // namespace

RasterTransformer::RasterTransformer(const Transformation& t, bool correction, PrimaryAxes axes,
                                     const std::optional<Geotransform>& sourceGeotransform)
    : t_(t), correction_(correction), axes_(axes) {
  std::memset(&arg_.info, 0, sizeof arg_.info);
  std::memcpy(arg_.info.abySignature, GDAL_GTI2_SIGNATURE, sizeof arg_.info.abySignature);
  arg_.info.pszClassName = "TransformacjaPlaska";
  arg_.info.pfnTransform = &RasterTransformer::transform;
  arg_.self = this;
  if (axes_ == PrimaryAxes::Survey) {
    if (!sourceGeotransform || !inverted(*sourceGeotransform, sourceInverse_))
      throw ApplyError("raster źródłowy nie ma georeferencji, w której podano punkty dostosowania", 2);
    source_ = *sourceGeotransform;
  }

  const SavedFit& f = t.fit();
  const long double half = f.scale > 0 ? 1 / f.scale : 1;
  step_ = half * 1e-6L;
  tolerance_ = half * 1e-9L;
  cx_ = f.xo;
  cy_ = f.yo;
  // The model and its derivative at the centroid.
  const long double px[3] = {cx_, cx_ + step_, cx_};
  const long double py[3] = {cy_, cy_, cy_ + step_};
  long double PX[3], PY[3];
  model(3, px, py, PX, PY);
  cX_ = PX[0];
  cY_ = PY[0];
  const long double a = (PX[1] - PX[0]) / step_, b = (PX[2] - PX[0]) / step_;
  const long double c = (PY[1] - PY[0]) / step_, d = (PY[2] - PY[0]) / step_;
  const long double det = a * d - b * c;
  if (!std::isfinite(det) || det == 0)
    throw ApplyError("model transformacji nie jest odwracalny w środku ciężkości punktów dostosowania", 2);
  j0inv_[0] = d / det;
  j0inv_[1] = -b / det;
  j0inv_[2] = -c / det;
  j0inv_[3] = a / det;
}

void RasterTransformer::setOutputGeotransform(const Geotransform& gt) {
  if (!inverted(gt, outputInverse_)) throw ApplyError("geotransformacja rastra wynikowego nie jest odwracalna", 3);
  output_ = gt;
}

void RasterTransformer::model(std::size_t n, const long double* x, const long double* y, long double* X,
                              long double* Y) const {
  t_.transform(n, x, y, X, Y, nullptr, nullptr, false);
}

void RasterTransformer::invert(std::size_t n, const long double* X, const long double* Y, long double* x,
                               long double* y, bool* ok) const {
  constexpr long double nan = std::numeric_limits<long double>::quiet_NaN();
  // The first step from the centroid.
  for (std::size_t i = 0; i < n; ++i) {
    const long double dX = X[i] - cX_, dY = Y[i] - cY_;
    x[i] = cx_ + j0inv_[0] * dX + j0inv_[1] * dY;
    y[i] = cy_ + j0inv_[2] * dX + j0inv_[3] * dY;
    ok[i] = false;
  }
  // Three points per position: (x, y), (x + h, y), (x, y + h).
  std::vector<long double> buf(12 * n);
  long double* qx = buf.data();
  long double* qy = qx + 3 * n;
  long double* QX = qy + 3 * n;
  long double* QY = QX + 3 * n;
  std::vector<long double> TX(n), TY(n);
  std::vector<char> done(n, 0);
  std::size_t open = n;
  for (int step = 0; step < kMaxSteps && open > 0; ++step) {
    t_.transform(n, x, y, TX.data(), TY.data(), nullptr, nullptr, correction_);
    for (std::size_t i = 0; i < n; ++i) {
      qx[3 * i] = x[i], qy[3 * i] = y[i];
      qx[3 * i + 1] = x[i] + step_, qy[3 * i + 1] = y[i];
      qx[3 * i + 2] = x[i], qy[3 * i + 2] = y[i] + step_;
    }
    model(3 * n, qx, qy, QX, QY);
    for (std::size_t i = 0; i < n; ++i) {
      if (done[i]) continue;
      const long double* mx = QX + 3 * i;
      const long double* my = QY + 3 * i;
      const long double a = (mx[1] - mx[0]) / step_, b = (mx[2] - mx[0]) / step_;
      const long double c = (my[1] - my[0]) / step_, d = (my[2] - my[0]) / step_;
      const long double det = a * d - b * c;
      const long double rX = X[i] - TX[i], rY = Y[i] - TY[i];
      const long double sx = (d * rX - b * rY) / det, sy = (a * rY - c * rX) / det;
      if (!std::isfinite(sx) || !std::isfinite(sy)) {
        done[i] = 1;
        --open;
        continue;
      }
      x[i] += sx;
      y[i] += sy;
      if (std::fabs(sx) <= tolerance_ && std::fabs(sy) <= tolerance_) {
        ok[i] = true;
        done[i] = 1;
        --open;
      }
    }
  }
  for (std::size_t i = 0; i < n; ++i)
    if (!ok[i]) x[i] = y[i] = nan;
}

int RasterTransformer::transform(void* arg, int bDstToSrc, int nPointCount, double* x, double* y, double*,
                                 int* panSuccess) {
  return static_cast<Argument*>(arg)->self->run(bDstToSrc != 0, nPointCount, x, y, panSuccess);
}

int RasterTransformer::run(bool dstToSrc, int count, double* x, double* y, int* success) {
  if (count <= 0) return TRUE;
  const std::size_t n = static_cast<std::size_t>(count);
  std::vector<long double> buf(4 * n);
  long double* px = buf.data();
  long double* py = px + n;
  long double* qx = py + n;
  long double* qy = qx + n;
  try {
    if (!dstToSrc) {
      // Source pixel to primary (x north, y east).
      for (std::size_t i = 0; i < n; ++i) {
        if (axes_ == PrimaryAxes::Pixels) {
          px[i] = x[i];
          py[i] = y[i];
        } else {
          double east, north;
          apply(source_, x[i], y[i], east, north);
          px[i] = north;
          py[i] = east;
        }
      }
      t_.transform(n, px, py, qx, qy, nullptr, nullptr, correction_);
      for (std::size_t i = 0; i < n; ++i) {
        double east = static_cast<double>(qy[i]), north = static_cast<double>(qx[i]);
        if (output_) apply(outputInverse_, east, north, east, north);
        x[i] = east;
        y[i] = north;
        success[i] = std::isfinite(east) && std::isfinite(north);
      }
    } else {
      for (std::size_t i = 0; i < n; ++i) {
        double east = x[i], north = y[i];
        if (output_) apply(*output_, x[i], y[i], east, north);
        qx[i] = north;
        qy[i] = east;
      }
      const std::unique_ptr<bool[]> ok(new bool[n]);
      invert(n, qx, qy, px, py, ok.get());
      for (std::size_t i = 0; i < n; ++i) {
        double P, L;
        if (axes_ == PrimaryAxes::Pixels) {
          P = static_cast<double>(px[i]);
          L = static_cast<double>(py[i]);
        } else {
          apply(sourceInverse_, static_cast<double>(py[i]), static_cast<double>(px[i]), P, L);
        }
        x[i] = P;
        y[i] = L;
        success[i] = ok[i] && std::isfinite(P) && std::isfinite(L);
        if (!success[i]) ++failedPositions_;
      }
    }
  } catch (...) {
    if (!failure_) failure_ = std::current_exception();
    for (std::size_t i = 0; i < n; ++i) success[i] = FALSE;
    return FALSE;
  }
  return TRUE;
}

}  // namespace tp::ogr
