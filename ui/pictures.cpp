#include "ui/pictures.h"

#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QtMath>

#include "ui/fonts.h"

namespace tp {

namespace {

QPixmap blank(int w, int h) {
  QPixmap p(w, h);
  p.fill(Qt::transparent);
  return p;
}

void arrowHead(QPainter& p, QPointF tip, qreal angle, qreal len) {
  // angle: the direction in which the arrow points, in radians (screen axes).
  QPointF a = tip - QPointF(len * qCos(angle - 0.4), len * qSin(angle - 0.4));
  QPointF b = tip - QPointF(len * qCos(angle + 0.4), len * qSin(angle + 0.4));
  p.drawPolygon(QPolygonF({tip, a, b}));
}

// The two coordinate systems in a square of side s; the drawing keeps
// within the upper 89 % of the square, the part the main window shows.
void drawCoordinateSystems(QPainter& p, qreal s, bool labels) {
  p.setRenderHint(QPainter::Antialiasing);
  const qreal u = s / 100.0;
  const QColor axis1(0, 0, 160), axis2(190, 0, 0), point(0, 110, 0);

  // Primary system: geodetic axes, x up and y to the right.
  const QPointF o(14 * u, 72 * u);
  p.setPen(QPen(axis1, qMax<qreal>(1.0, 1.4 * u)));
  p.setBrush(axis1);
  p.drawLine(o, QPointF(o.x(), 8 * u));
  p.drawLine(o, QPointF(92 * u, o.y()));
  arrowHead(p, QPointF(o.x(), 4 * u), -M_PI / 2, 6 * u);
  arrowHead(p, QPointF(96 * u, o.y()), 0, 6 * u);

  // Secondary system: shifted and turned by 20 degrees anticlockwise.
  const qreal rot = qDegreesToRadians(20.0);
  const QPointF o2(40 * u, 66 * u);
  const QPointF ex(-qSin(rot), -qCos(rot));  // X: the turned "up"
  const QPointF ey(qCos(rot), -qSin(rot));   // Y: the turned "right"
  const qreal lx = 46 * u, ly = 50 * u;
  p.setPen(QPen(axis2, qMax<qreal>(1.0, 1.2 * u)));
  p.setBrush(axis2);
  p.drawLine(o2, o2 + ex * lx);
  p.drawLine(o2, o2 + ey * ly);
  arrowHead(p, o2 + ex * (lx + 3 * u), qAtan2(ex.y(), ex.x()), 6 * u);
  arrowHead(p, o2 + ey * (ly + 3 * u), qAtan2(ey.y(), ey.x()), 6 * u);

  // The point and its projections on the axes of both systems.
  const QPointF P(70 * u, 26 * u);
  p.setPen(QPen(point, qMax<qreal>(1.0, 0.9 * u), Qt::DashLine));
  p.setBrush(Qt::NoBrush);
  p.drawLine(P, QPointF(o.x(), P.y()));
  p.drawLine(P, QPointF(P.x(), o.y()));
  const QPointF d = P - o2;
  p.drawLine(P, o2 + ex * (d.x() * ex.x() + d.y() * ex.y()));
  p.drawLine(P, o2 + ey * (d.x() * ey.x() + d.y() * ey.y()));
  p.setPen(QPen(point, 1));
  p.setBrush(point);
  p.drawEllipse(P, 2.6 * u, 2.6 * u);

  if (labels) {
    p.setFont(arialFont(qRound(11 * u), true));
    const QPointF X = o2 + ex * (lx + 3 * u), Y = o2 + ey * (ly + 3 * u);
    p.setPen(axis1);
    p.drawText(QRectF(0, 0, o.x() - 2 * u, 13 * u), Qt::AlignRight | Qt::AlignTop, "x");
    p.drawText(QRectF(86 * u, o.y() + 1 * u, 12 * u, 13 * u), Qt::AlignLeft | Qt::AlignTop, "y");
    p.setPen(axis2);
    p.drawText(QRectF(X.x() + 3 * u, X.y() - 4 * u, 12 * u, 13 * u), Qt::AlignLeft | Qt::AlignTop, "X");
    p.drawText(QRectF(Y.x() - 12 * u, Y.y() + 3 * u, 12 * u, 13 * u), Qt::AlignRight | Qt::AlignTop, "Y");
    p.setPen(point);
    p.drawText(QRectF(P.x() + 3 * u, P.y() - 14 * u, 14 * u, 13 * u), Qt::AlignLeft | Qt::AlignTop, "P");
  }
}

QPixmap coordinateSystemsIcon(int s) {
  QPixmap pm = blank(s, s);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(90, 90, 90), qMax(1, s / 32)));
  p.setBrush(QColor(255, 255, 235));
  p.drawRoundedRect(QRectF(0.5, 0.5, s - 1, s - 1), s / 8.0, s / 8.0);
  drawCoordinateSystems(p, s, false);
  return pm;
}

QPixmap calculatorPixmap(bool enabled) {
  const int w = 26, h = 30;
  QPixmap pm = blank(w, h);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor body = enabled ? QColor(60, 60, 72) : QColor(150, 150, 150);
  const QColor display = enabled ? QColor(170, 205, 160) : QColor(210, 210, 210);
  const QColor key = enabled ? QColor(235, 235, 235) : QColor(200, 200, 200);
  const QColor keyOp = enabled ? QColor(230, 120, 40) : QColor(175, 175, 175);
  p.setPen(QPen(enabled ? Qt::black : QColor(120, 120, 120), 1));
  p.setBrush(body);
  p.drawRoundedRect(QRectF(1.5, 0.5, 23, 29), 3, 3);
  p.setBrush(display);
  p.drawRect(QRectF(4.5, 3.5, 17, 6));
  if (enabled) {
    p.setPen(QColor(30, 60, 30));
    p.setFont(sansSerifFont(6));
    p.drawText(QRectF(5, 3, 16, 7), Qt::AlignRight | Qt::AlignVCenter, "123");
  }
  p.setPen(Qt::NoPen);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      p.setBrush(c == 3 ? keyOp : key);
      p.drawRect(QRectF(4.5 + c * 4.4, 12.5 + r * 4.2, 3.4, 3.2));
    }
  return pm;
}

// Toolbar pictures on a 16 x 16 grid.
QPixmap toolPixmap(ToolPicture what, bool enabled) {
  QPixmap pm = blank(16, 16);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink = enabled ? QColor(20, 20, 20) : QColor(140, 140, 140);
  auto col = [enabled](QColor c) { return enabled ? c : QColor(190, 190, 190); };
  QPen pen(ink, 1);
  p.setPen(pen);
  switch (what) {
    case ToolPicture::Sheet: {
      QPolygonF sheet({{3.5, 1.5}, {10.5, 1.5}, {13.5, 4.5}, {13.5, 14.5}, {3.5, 14.5}});
      p.setBrush(Qt::white);
      p.drawPolygon(sheet);
      p.drawPolyline(QPolygonF({{10.5, 1.5}, {10.5, 4.5}, {13.5, 4.5}}));
      break;
    }
    case ToolPicture::OpenFolder: {
      p.setBrush(col(QColor(220, 180, 60)));
      p.drawPolygon(QPolygonF({{1.5, 3.5}, {5.5, 3.5}, {6.5, 5}, {12.5, 5}, {12.5, 13.5}, {1.5, 13.5}}));
      p.setBrush(col(QColor(250, 215, 100)));
      p.drawPolygon(QPolygonF({{1.5, 13.5}, {4.5, 7.5}, {15.5, 7.5}, {12.5, 13.5}}));
      break;
    }
    case ToolPicture::Floppy: {
      p.setBrush(col(QColor(40, 60, 150)));
      p.drawPolygon(QPolygonF({{1.5, 1.5}, {12.5, 1.5}, {14.5, 3.5}, {14.5, 14.5}, {1.5, 14.5}}));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(4.5, 1.5, 7, 5));
      p.setBrush(col(QColor(200, 200, 200)));
      p.drawRect(QRectF(4.5, 9.5, 7, 5));
      p.setBrush(ink);
      p.drawRect(QRectF(9, 2.5, 1.5, 3));
      break;
    }
    case ToolPicture::Printer: {
      p.setBrush(Qt::white);
      p.drawRect(QRectF(4.5, 1.5, 7, 5));
      p.setBrush(col(QColor(170, 170, 170)));
      p.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1, 1);
      p.setBrush(Qt::white);
      p.drawRect(QRectF(4.5, 10.5, 7, 4));
      p.setPen(col(QColor(0, 160, 0)));
      p.drawPoint(QPointF(12.5, 8.5));
      break;
    }
    case ToolPicture::PointingHand: {
      p.setBrush(col(QColor(250, 220, 180)));
      QPainterPath hand;
      hand.moveTo(1.5, 7.5);
      hand.lineTo(9.5, 7.5);   // the pointing finger
      hand.quadTo(11.5, 8.5, 9.5, 9.5);
      hand.lineTo(7.5, 9.5);
      hand.lineTo(8.5, 10.5);
      hand.quadTo(9.0, 11.8, 7.5, 12.0);
      hand.lineTo(8.0, 13.0);
      hand.quadTo(7.5, 14.5, 6.0, 14.5);
      hand.lineTo(1.5, 14.5);
      hand.closeSubpath();
      p.drawPath(hand);
      p.setPen(QPen(col(QColor(150, 100, 60)), 1));
      p.drawLine(QPointF(12.0, 8.5), QPointF(15.0, 8.5));
      p.drawLine(QPointF(12.5, 6.0), QPointF(14.5, 4.5));
      p.drawLine(QPointF(12.5, 11.0), QPointF(14.5, 12.5));
      break;
    }
    case ToolPicture::Scissors: {
      p.setPen(QPen(ink, 1.2));
      p.drawLine(QPointF(5, 1.5), QPointF(10, 10));
      p.drawLine(QPointF(11, 1.5), QPointF(6, 10));
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(col(QColor(200, 0, 0)), 1.4));
      p.drawEllipse(QPointF(4.5, 12.5), 2.3, 2.3);
      p.drawEllipse(QPointF(11.5, 12.5), 2.3, 2.3);
      break;
    }
    case ToolPicture::TwoPages: {
      p.setBrush(Qt::white);
      p.drawRect(QRectF(1.5, 1.5, 8, 10));
      p.drawRect(QRectF(6.5, 4.5, 8, 10));
      p.setPen(QPen(col(QColor(40, 60, 150)), 1));
      for (int i = 0; i < 3; ++i) p.drawLine(QPointF(8.5, 7.5 + 2 * i), QPointF(12.5, 7.5 + 2 * i));
      break;
    }
    case ToolPicture::Clipboard: {
      p.setBrush(col(QColor(180, 130, 70)));
      p.drawRoundedRect(QRectF(1.5, 2.5, 10, 12), 1, 1);
      p.setBrush(col(QColor(160, 160, 160)));
      p.drawRect(QRectF(4.5, 1.5, 4, 2.5));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(6.5, 6.5, 8, 8));
      p.setPen(QPen(col(QColor(40, 60, 150)), 1));
      p.drawLine(QPointF(8.5, 9.5), QPointF(12.5, 9.5));
      p.drawLine(QPointF(8.5, 11.5), QPointF(12.5, 11.5));
      break;
    }
    case ToolPicture::CurvedArrow: {
      p.setPen(QPen(col(QColor(0, 90, 170)), 2));
      p.setBrush(Qt::NoBrush);
      QPainterPath arc;
      arc.moveTo(13, 13);
      arc.cubicTo(14, 5, 8, 3, 4.5, 6);
      p.drawPath(arc);
      p.setPen(Qt::NoPen);
      p.setBrush(col(QColor(0, 90, 170)));
      p.drawPolygon(QPolygonF({{1, 8.5}, {3, 2.5}, {7.5, 7.5}}));
      break;
    }
    case ToolPicture::TwoLettersA: {
      QFont f = arialFont(8, true);
      p.setFont(f);
      p.drawText(QRectF(0, 6, 8, 10), Qt::AlignCenter, "A");
      f.setPixelSize(12);
      p.setFont(f);
      p.drawText(QRectF(7, 3, 9, 13), Qt::AlignCenter, "A");
      p.setPen(QPen(col(QColor(0, 120, 0)), 1));
      p.drawLine(QPointF(1.5, 4.0), QPointF(6.5, 1.5));
      p.drawLine(QPointF(6.5, 1.5), QPointF(4.5, 1.5));
      p.drawLine(QPointF(6.5, 1.5), QPointF(5.8, 3.3));
      break;
    }
    case ToolPicture::LetterB: {
      QFont f = QFont("Liberation Serif");
      f.setPixelSize(15);
      f.setBold(true);
      p.setFont(f);
      p.setPen(col(QColor(120, 0, 0)));
      p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, "B");
      break;
    }
  }
  return pm;
}

}  // namespace

QPixmap coordinateSystemsPicture() {
  QPixmap pm(100, 100);
  pm.fill(Qt::white);
  QPainter p(&pm);
  drawCoordinateSystems(p, 100, true);
  return pm;
}

QPixmap infoButtonPicture() {
  const int w = 95, h = 45;
  QPixmap pm = blank(w, h);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 0, h);
  g.setColorAt(0, QColor(170, 255, 255));
  g.setColorAt(1, QColor(0, 190, 200));
  p.setPen(QPen(QColor(0, 90, 100), 1.5));
  p.setBrush(g);
  // The main window shows 94 x 41 of it: the button keeps within that.
  const qreal bw = 93, bh = 40;
  p.drawRoundedRect(QRectF(1, 1, bw - 1.5, bh - 1.5), 8, 8);
  p.setPen(QColor(0, 40, 110));
  p.setFont(arialFont(20, true));
  p.drawText(QRectF(7, 0, 58, bh), Qt::AlignVCenter | Qt::AlignLeft, "INFO");
  p.setPen(QColor(200, 0, 0));
  p.setFont(arialFont(30, true));
  p.drawText(QRectF(62, 0, 28, bh), Qt::AlignCenter, "?");
  return pm;
}

QIcon calculatorIcon() {
  QIcon icon;
  icon.addPixmap(calculatorPixmap(true), QIcon::Normal);
  icon.addPixmap(calculatorPixmap(false), QIcon::Disabled);
  return icon;
}

QIcon applicationIcon() {
  QIcon icon;
  for (int s : {16, 32, 48, 64, 128}) icon.addPixmap(coordinateSystemsIcon(s));
  return icon;
}

QIcon toolIcon(ToolPicture picture) {
  QIcon icon;
  icon.addPixmap(toolPixmap(picture, true), QIcon::Normal);
  icon.addPixmap(toolPixmap(picture, false), QIcon::Disabled);
  return icon;
}

}  // namespace tp
