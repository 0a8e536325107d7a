// The labels of a map (DXF TEXT and MTEXT, as OGR gives them: a point
// with the style "LABEL(t:...,a:ANGLE,s:SIZEg,...)") turned and scaled
// with the transformation where they stand, as the map's lines are.
//
// Model: at the label's point P (GDAL's x east, y north) the
// transformation is replaced by its derivative J, taken from three points
// of the vertex pipeline (every step of it: reprojections, the model, the
// correction, without rounding): P, P + h d and P + h u, d = (cos a, sin a)
// the baseline's direction, u = (-sin a, cos a) the text's up direction,
// h a step of the layer's units (1 m, 1e-5 degree).  The new angle is the
// direction of J d, counterclockwise from east in degrees as OGR has it;
// the new size (only when in ground units, "g") is the old one times the
// height of the parallelogram J d, J u over the length of J d, that is
// |det J| / |J d|: the distance from the new baseline of the text's top.
// Offsets in ground units (dx, dy) go through J.  For the conformal models
// J is a rotation with a scale, and the text keeps its shape.  The error of
// the forward differences is of the order h |J'| / |J|: below 1e-9 of the
// angle for the polynomial models at grid scale.
//
// Everything else of the style string stays byte for byte: the other
// tools (PEN, BRUSH, SYMBOL), the text, the font, the colour, the anchor,
// sizes in paper units (pt, mm, px).  A style without a label, or a
// feature without a point, stays as it is; so does a label whose point the
// pipeline cannot transform.
#pragma once

#include <ogr_feature.h>
#include <ogr_spatialref.h>

#include <optional>
#include <string>

#include "apply/ogr/label_text.h"
#include "apply/ogr/vertex_pipeline.h"

namespace tp::ogr {

// The feature's labels, through the pipeline at its point; true when its
// style changed.  ct must not round.
bool transformFeatureLabels(OGRFeature& f, OGRCoordinateTransformation& ct, double step);

// The labels of a layer's features through the vertex pipeline of the
// layer: a pipeline of its own, which neither rounds nor counts.  One per
// thread; step 0: labels left as they are.
class LabelTransformer {
 public:
  LabelTransformer(const VertexPipelineSetup& layer, double step);
  // Before the feature's geometry is transformed.
  void apply(OGRFeature& f);

 private:
  std::optional<VertexPipeline> pipeline_;
  double step_;
};

}  // namespace tp::ogr
