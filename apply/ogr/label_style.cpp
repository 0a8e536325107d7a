#include "apply/ogr/label_style.h"

#include <cmath>
#include <cstring>
#include <optional>

#include <strings.h>

#include <cpl_string.h>

#include "apply/ogr/label_text.h"

namespace tp::ogr {

bool transformFeatureLabels(OGRFeature& f, OGRCoordinateTransformation& ct, double step) {
  const char* style = f.GetStyleString();
  if (!style || !strcasestr(style, "LABEL(")) return false;
  const auto* p = dynamic_cast<const OGRPoint*>(f.GetGeometryRef());
  if (!p || p->IsEmpty()) return false;
  double x[3] = {p->getX(), p->getX() + step, p->getX()};
  double y[3] = {p->getY(), p->getY(), p->getY() + step};
  double z[3] = {p->getZ(), p->getZ(), p->getZ()};
  int ok[3] = {TRUE, TRUE, TRUE};
  if (!ct.Transform(3, x, y, z, nullptr, ok) || !ok[0] || !ok[1] || !ok[2]) return false;
  const double a = (x[1] - x[0]) / step, b = (x[2] - x[0]) / step;
  const double c = (y[1] - y[0]) / step, d = (y[2] - y[0]) / step;
  if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c) || !std::isfinite(d)) return false;
  const std::string turned = transformedLabelStyle(style, a, b, c, d);
  if (turned == style) return false;
  f.SetStyleString(turned.c_str());
  return true;
}

LabelTransformer::LabelTransformer(const VertexPipelineSetup& layer, double step) : step_(step) {
  if (!(step > 0)) return;
  VertexPipelineSetup s = layer;
  s.decimals.reset();
  s.controlArea = nullptr;
  s.sourceArea.reset();
  s.targetArea.reset();
  pipeline_.emplace(s);
}

void LabelTransformer::apply(OGRFeature& f) {
  if (pipeline_) transformFeatureLabels(f, *pipeline_, step_);
}

}  // namespace tp::ogr
