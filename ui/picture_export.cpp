#include "ui/picture_export.h"

#include <QFileInfo>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSvgGenerator>

namespace tp {

bool writePicture(const QString& path, const QSize& size, const QString& title,
                  const std::function<void(QPainter&, const QSize&)>& draw) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix == "svg") {
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    svg.setTitle(title);
    QPainter p;
    if (!p.begin(&svg)) return false;
    draw(p, size);
    return p.end();
  }
  if (suffix == "pdf") {
    QPdfWriter pdf(path);
    pdf.setTitle(title);
    pdf.setResolution(96);
    pdf.setPageSize(QPageSize(QSizeF(size.width() * 25.4 / 96, size.height() * 25.4 / 96), QPageSize::Millimeter));
    pdf.setPageMargins(QMarginsF());
    QPainter p;
    if (!p.begin(&pdf)) return false;
    draw(p, size);
    return p.end();
  }
  QImage image(size * 2, QImage::Format_RGB32);
  image.setDevicePixelRatio(2);
  QPainter p(&image);
  draw(p, size);
  p.end();
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG")) return false;
  return file.commit();
}

}  // namespace tp
