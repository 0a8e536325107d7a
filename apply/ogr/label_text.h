// The text of an OGR style string with its labels turned and scaled for
// a local derivative of the transformation (the model of
// ogr/label_style.h): the LABEL tools' angle (a), size in ground units
// (s:...g) and ground offsets (dx, dy) replaced, every other byte kept.
// GDAL's tokenizer splits the tools and their parameters, so quoted texts
// with separators in them stay whole.
#pragma once

#include <string>

namespace tp::ogr {

// The derivative (a, b; c, d): x' = a x + b y, y' = c x + d y in GDAL's
// axes.  Numbers written are the shortest texts of their doubles.
std::string transformedLabelStyle(const std::string& style, double a, double b, double c, double d);

}  // namespace tp::ogr
