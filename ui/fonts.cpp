#include "ui/fonts.h"

#include <QStringList>

namespace tp {

namespace {

QFont makeFont(const QStringList& families, QFont::StyleHint hint, int pixelHeight, bool bold) {
  QFont f;
  f.setFamilies(families);
  f.setStyleHint(hint);
  f.setPixelSize(pixelHeight);
  f.setBold(bold);
  return f;
}

}  // namespace

QFont sansSerifFont(int pixelHeight, bool bold) {
  return makeFont({"MS Sans Serif", "Liberation Sans", "Arial", "DejaVu Sans"}, QFont::SansSerif, pixelHeight, bold);
}

QFont arialFont(int pixelHeight, bool bold) {
  return makeFont({"Arial", "Liberation Sans", "DejaVu Sans"}, QFont::SansSerif, pixelHeight, bold);
}

QFont courierFont(int pixelHeight, bool bold) {
  QFont f = makeFont({"Courier New", "Liberation Mono", "DejaVu Sans Mono"}, QFont::Monospace, pixelHeight, bold);
  f.setFixedPitch(true);
  return f;
}

QFont systemFont(int pixelHeight, bool bold) {
  return makeFont({"System", "Liberation Sans", "DejaVu Sans"}, QFont::System, pixelHeight, bold);
}

}  // namespace tp
