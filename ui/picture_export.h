// A picture drawn by a painter, written as PNG, SVG or PDF (Qt's own
// writers), chosen by the file's suffix.
#pragma once

#include <QSize>
#include <QString>
#include <functional>

class QPainter;

namespace tp {

// Draws the picture of the given size once into the file: PNG at twice
// the size (sharp on paper and on dense screens), SVG and PDF at the size
// as vector drawings.  A PNG goes through a temporary file, so a failed
// write leaves no partial picture.  Returns false when the file cannot be
// written.
bool writePicture(const QString& path, const QSize& size, const QString& title,
                  const std::function<void(QPainter&, const QSize&)>& draw);

}  // namespace tp
