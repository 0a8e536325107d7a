#include "apply/ogr/vertex_pipeline.h"

#include <charconv>
#include <cmath>
#include <mutex>
#include <vector>

#include "text/fixed_point.h"

namespace tp::ogr {

VertexCounts& VertexCounts::operator+=(const VertexCounts& o) {
  vertices += o.vertices;
  outsideControl += o.outsideControl;
  outsideSourceArea += o.outsideSourceArea;
  outsideTargetArea += o.outsideTargetArea;
  failed += o.failed;
  return *this;
}

double roundedToDecimals(long double v, int decimals) {
  if (!std::isfinite(v)) return static_cast<double>(v);
  char buf[64];
  std::size_t len = 0;
  std::string big;
  const char* text = buf;
  if (!fastFixedText(v, decimals, buf, len)) {
    big.resize(6000);
    const auto r = std::to_chars(big.data(), big.data() + big.size(), v, std::chars_format::fixed, decimals);
    len = static_cast<std::size_t>(r.ptr - big.data());
    text = big.data();
  }
  double d = 0;
  std::from_chars(text, text + len, d);
  return d;
}

VertexPipeline::VertexPipeline(const VertexPipelineSetup& setup) : setup_(setup) {
  // The threads clone the same PROJ transformations: one at a time.
  static std::mutex cloning;
  std::lock_guard lock(cloning);
  if (setup.input) input_.reset(setup.input->Clone());
  if (setup.output) output_.reset(setup.output->Clone());
}

void VertexPipeline::countSource(double gx, double gy) {
  if (setup_.sourceArea && !setup_.sourceArea->contains(gx, gy)) ++counts_.outsideSourceArea;
  if (setup_.controlArea && !setup_.transformation->conversion() && !setup_.controlArea->contains(gy, gx))
    ++counts_.outsideControl;
}

void VertexPipeline::countConverted(long double north, long double east) {
  if (setup_.controlArea && std::isfinite(north) && std::isfinite(east) && !setup_.controlArea->contains(north, east))
    ++counts_.outsideControl;
}

int VertexPipeline::Transform(int nCount, double* x, double* y, double* z, double* t, int* pabSuccess) {
  if (nCount <= 0) return TRUE;
  const auto n = static_cast<std::size_t>(nCount);
  constexpr std::size_t kStep = 256;
  long double north[kStep], east[kStep], X[kStep], Y[kStep];
  long double fitNorth[kStep], fitEast[kStep];  // after the saved PROJ step, if any
  int ok[kStep];
  bool any = false;
  for (std::size_t s = 0; s < n; s += kStep) {
    const std::size_t m = std::min(kStep, n - s);
    if (setup_.progress && setup_.progress->cancelled()) {
      // Stopped: the rest fails, and with it the geometry.
      if (pabSuccess)
        for (std::size_t i = s; i < n; ++i) pabSuccess[i] = FALSE;
      return FALSE;
    }
    double* xs = x + s;
    double* ys = y + s;
    double* zs = z ? z + s : nullptr;
    double* ts = t ? t + s : nullptr;
    for (std::size_t i = 0; i < m; ++i) ok[i] = TRUE;
    if (input_) input_->Transform(static_cast<int>(m), xs, ys, zs, ts, ok);
    for (std::size_t i = 0; i < m; ++i) {
      if (ok[i] && std::isfinite(xs[i]) && std::isfinite(ys[i])) countSource(xs[i], ys[i]);
      north[i] = ys[i];
      east[i] = xs[i];
    }
    try {
      const Transformation& tr = *setup_.transformation;
      if (tr.toFitSystem(m, north, east, fitNorth, fitEast)) {
        for (std::size_t i = 0; i < m; ++i)
          if (ok[i] && std::isfinite(xs[i]) && std::isfinite(ys[i])) countConverted(fitNorth[i], fitEast[i]);
        tr.transformConverted(m, fitNorth, fitEast, X, Y, nullptr, nullptr, setup_.hausbrandt);
      } else {
        tr.transform(m, north, east, X, Y, nullptr, nullptr, setup_.hausbrandt);
      }
    } catch (...) {
      if (!failure_) failure_ = std::current_exception();
      if (pabSuccess)
        for (std::size_t i = 0; i < n; ++i) pabSuccess[i] = FALSE;
      return FALSE;
    }
    counts_.vertices += m;
    double gx[kStep], gy[kStep];
    for (std::size_t i = 0; i < m; ++i) {
      gx[i] = static_cast<double>(Y[i]);
      gy[i] = static_cast<double>(X[i]);
      if (!(ok[i] && std::isfinite(gx[i]) && std::isfinite(gy[i]) && std::isfinite(xs[i]) && std::isfinite(ys[i])))
        ok[i] = FALSE;
      if (ok[i] && setup_.targetArea && !setup_.targetArea->contains(gx[i], gy[i])) ++counts_.outsideTargetArea;
    }
    if (output_) output_->Transform(static_cast<int>(m), gx, gy, zs, ts, ok);
    for (std::size_t i = 0; i < m; ++i) {
      if (ok[i] && !(std::isfinite(gx[i]) && std::isfinite(gy[i]))) ok[i] = FALSE;
      if (ok[i]) {
        if (setup_.decimals) {
          gx[i] = roundedToDecimals(output_ ? gx[i] : Y[i], *setup_.decimals);
          gy[i] = roundedToDecimals(output_ ? gy[i] : X[i], *setup_.decimals);
        }
        xs[i] = gx[i];
        ys[i] = gy[i];
        any = true;
      } else {
        ++counts_.failed;
      }
      if (pabSuccess) pabSuccess[s + i] = ok[i];
    }
  }
  return any ? TRUE : FALSE;
}

bool VertexPipeline::transformSurveyPoint(long double north, long double east, long double& outNorth,
                                          long double& outEast) {
  long double inNorth = north, inEast = east;
  if (input_) {
    double gx = static_cast<double>(east), gy = static_cast<double>(north);
    int ok = TRUE;
    if (!input_->Transform(1, &gx, &gy, nullptr, nullptr, &ok) || !ok) {
      ++counts_.failed;
      return false;
    }
    inNorth = gy;
    inEast = gx;
  }
  const bool finite = std::isfinite(inNorth) && std::isfinite(inEast);
  if (finite) countSource(static_cast<double>(inEast), static_cast<double>(inNorth));
  long double X = 0, Y = 0;
  const Transformation& tr = *setup_.transformation;
  long double fitNorth = 0, fitEast = 0;
  if (tr.toFitSystem(1, &inNorth, &inEast, &fitNorth, &fitEast)) {
    if (finite) countConverted(fitNorth, fitEast);
    tr.transformConverted(1, &fitNorth, &fitEast, &X, &Y, nullptr, nullptr, setup_.hausbrandt);
  } else {
    tr.transform(1, &inNorth, &inEast, &X, &Y, nullptr, nullptr, setup_.hausbrandt);
  }
  ++counts_.vertices;
  if (!std::isfinite(X) || !std::isfinite(Y)) {
    ++counts_.failed;
    return false;
  }
  if (setup_.targetArea && !setup_.targetArea->contains(static_cast<double>(Y), static_cast<double>(X)))
    ++counts_.outsideTargetArea;
  if (output_) {
    double gx = static_cast<double>(Y), gy = static_cast<double>(X);
    int ok = TRUE;
    if (!output_->Transform(1, &gx, &gy, nullptr, nullptr, &ok) || !ok || !std::isfinite(gx) || !std::isfinite(gy)) {
      ++counts_.failed;
      return false;
    }
    X = gy;
    Y = gx;
  }
  outNorth = X;
  outEast = Y;
  return true;
}

}  // namespace tp::ogr
