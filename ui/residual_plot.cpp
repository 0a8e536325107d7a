#include "ui/residual_plot.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "text/cp1250.h"
#include "text/field_formats.h"

namespace tp {

namespace {

constexpr double kMargin = 40;      // pixels around the extent
constexpr double kPointRadius = 4;  // pixels
constexpr double kHitRadius = 8;    // pixels

const QColor kUsed(0, 90, 200);
const QColor kSuspect(220, 0, 0);
const QColor kOff(140, 140, 140);
const QColor kOther(190, 190, 190);
const QColor kField(0, 150, 80);

QColor colourOf(PointState s) {
  switch (s) {
    case PointState::Suspect: return kSuspect;
    case PointState::Off: return kOff;
    default: return kUsed;
  }
}

// 1, 2 or 5 times a power of ten, at most v.
double niceBelow(double v) {
  if (!(v > 0)) return 1;
  const double p = std::pow(10.0, std::floor(std::log10(v)));
  for (double m : {5.0, 2.0, 1.0})
    if (m * p <= v) return m * p;
  return p;
}

}  // namespace

ResidualPlot::ResidualPlot(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setMinimumSize(320, 320);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  setAccessibleName(QString::fromUtf8("Rysunek odchyłek"));
}

void ResidualPlot::setData(const std::vector<AnalysisPoint>& points, const AnalysisResult& result) {
  const bool firstData = points_.empty();
  points_ = points;
  result_ = result;
  if (!points_.empty()) {
    minX_ = maxX_ = static_cast<double>(points_[0].x2);
    minY_ = maxY_ = static_cast<double>(points_[0].y2);
    for (const AnalysisPoint& p : points_) {
      minX_ = std::min(minX_, static_cast<double>(p.x2));
      maxX_ = std::max(maxX_, static_cast<double>(p.x2));
      minY_ = std::min(minY_, static_cast<double>(p.y2));
      maxY_ = std::max(maxY_, static_cast<double>(p.y2));
    }
  }
  if (firstData) resetView();
  update();
}

void ResidualPlot::setSelected(int point) {
  selected_ = point;
  update();
}

void ResidualPlot::setFieldShown(bool shown) {
  fieldShown_ = shown;
  update();
}

void ResidualPlot::resetView() {
  zoom_ = 1;
  pan_ = QPointF();
  update();
}

// The secondary system's (x north, y east) to the screen's (right, down):
// screen right is +y, screen up is +x, one scale for both axes.
QPointF ResidualPlot::toScreen(long double x, long double y, const QSize& size) const {
  const double w = std::max(1.0, size.width() - 2 * kMargin), h = std::max(1.0, size.height() - 2 * kMargin);
  const double spanX = std::max(maxX_ - minX_, 1e-6), spanY = std::max(maxY_ - minY_, 1e-6);
  const double scale = std::min(w / spanY, h / spanX) * zoom_;
  const double cx = (minX_ + maxX_) / 2, cy = (minY_ + maxY_) / 2;
  return QPointF(size.width() / 2.0 + (static_cast<double>(y) - cy) * scale + pan_.x(),
                 size.height() / 2.0 - (static_cast<double>(x) - cx) * scale + pan_.y());
}

// The largest residual is drawn a tenth of the picture long.
double ResidualPlot::vectorScale(const QSize& size) const {
  long double largest = 0;
  for (const AnalysisRow& r : result_.rows) largest = std::max(largest, r.v);
  if (!(largest > 0)) return 1;
  return std::min(size.width(), size.height()) / 10.0 / static_cast<double>(largest);
}

void ResidualPlot::drawAxes(QPainter& p, const QSize& size) const {
  p.setPen(QPen(Qt::black, 1));
  const QPointF o(22, size.height() - 22.0);
  p.drawLine(o, o + QPointF(0, -40));
  p.drawLine(o, o + QPointF(40, 0));
  p.drawLine(o + QPointF(0, -40), o + QPointF(-4, -32));
  p.drawLine(o + QPointF(0, -40), o + QPointF(4, -32));
  p.drawLine(o + QPointF(40, 0), o + QPointF(32, -4));
  p.drawLine(o + QPointF(40, 0), o + QPointF(32, 4));
  p.drawText(o + QPointF(-4, -44), "X");
  p.drawText(o + QPointF(44, 4), "Y");
}

void ResidualPlot::drawScaleBar(QPainter& p, const QSize& size) const {
  const double perMetre = vectorScale(size);
  const double metres = niceBelow(120.0 / perMetre);
  const double length = metres * perMetre;
  const QPointF a(size.width() - 20.0 - length, size.height() - 22.0), b(size.width() - 20.0, size.height() - 22.0);
  p.setPen(QPen(Qt::black, 2));
  p.drawLine(a, b);
  p.drawLine(a + QPointF(0, -4), a + QPointF(0, 4));
  p.drawLine(b + QPointF(0, -4), b + QPointF(0, 4));
  const int decimals = metres >= 1 ? 0 : metres >= 0.1 ? 1 : metres >= 0.01 ? 2 : 3;
  p.drawText(QRectF(a.x() - 40, a.y() - 22, length + 80, 16), Qt::AlignCenter,
             QString::fromStdString(fixed(metres, 0, decimals)) + " m (odchyłki)");
}

void ResidualPlot::render(QPainter& p, const QSize& size) const {
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(QRect(QPoint(0, 0), size), Qt::white);
  if (points_.empty()) {
    p.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, QString::fromUtf8("Brak punktów dostosowania"));
    return;
  }
  const double k = vectorScale(size);
  // The other points faintly.
  p.setPen(Qt::NoPen);
  p.setBrush(kOther);
  for (const auto& [x, y] : result_.others) p.drawEllipse(toScreen(x, y, size), 1.5, 1.5);
  if (fieldShown_) {
    p.setPen(QPen(kField, 1));
    for (const CorrectionSample& s : result_.field) {
      const QPointF a = toScreen(s.x, s.y, size);
      p.drawLine(a, a + QPointF(static_cast<double>(s.dy) * k, -static_cast<double>(s.dx) * k));
    }
  }
  for (std::size_t i = 0; i < points_.size(); ++i) {
    const AnalysisRow& r = result_.rows[i];
    const QPointF a = toScreen(points_[i].x2, points_[i].y2, size);
    const QColor c = colourOf(r.state);
    // The residual from the point; for a check point its discrepancy.
    const QPointF tip = a + QPointF(static_cast<double>(r.vy) * k, -static_cast<double>(r.vx) * k);
    p.setPen(QPen(c, r.state == PointState::Off ? 1 : 2, r.state == PointState::Off ? Qt::DashLine : Qt::SolidLine));
    p.drawLine(a, tip);
    p.setPen(QPen(c, 1.5));
    p.setBrush(r.state == PointState::Off ? QBrush(Qt::white) : QBrush(c));
    p.drawEllipse(a, kPointRadius, kPointRadius);
    if (static_cast<int>(i) == selected_) {
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(Qt::black, 1.5));
      p.drawEllipse(a, kPointRadius + 4, kPointRadius + 4);
    }
  }
  drawAxes(p, size);
  drawScaleBar(p, size);
}

void ResidualPlot::paintEvent(QPaintEvent*) {
  QPainter p(this);
  render(p, size());
  if (hasFocus()) {
    // Where the keys go: a thin frame.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
    p.drawRect(rect().adjusted(1, 1, -2, -2));
  }
}

int ResidualPlot::pointAt(const QPointF& pos) const {
  int best = -1;
  double bestDistance = kHitRadius;
  for (std::size_t i = 0; i < points_.size(); ++i) {
    const QPointF d = toScreen(points_[i].x2, points_[i].y2, size()) - pos;
    const double dist = std::hypot(d.x(), d.y());
    if (dist <= bestDistance) {
      bestDistance = dist;
      best = static_cast<int>(i);
    }
  }
  return best;
}

void ResidualPlot::zoomAbout(const QPointF& at, double factor) {
  const QPointF c(width() / 2.0, height() / 2.0);
  pan_ = at - (at - c - pan_) * factor - c;
  zoom_ *= factor;
  update();
}

void ResidualPlot::wheelEvent(QWheelEvent* e) {
  // Zoom about the cursor: the point under it stays where it is.
  zoomAbout(e->position(), std::pow(1.2, e->angleDelta().y() / 120.0));
  e->accept();
}

void ResidualPlot::keyPressEvent(QKeyEvent* e) {
  const QPointF middle(width() / 2.0, height() / 2.0);
  constexpr double kStep = 40;  // pixels of a pan
  switch (e->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal: zoomAbout(middle, 1.2); break;
    case Qt::Key_Minus: zoomAbout(middle, 1 / 1.2); break;
    case Qt::Key_Left: pan_ += QPointF(kStep, 0); break;
    case Qt::Key_Right: pan_ -= QPointF(kStep, 0); break;
    case Qt::Key_Up: pan_ += QPointF(0, kStep); break;
    case Qt::Key_Down: pan_ -= QPointF(0, kStep); break;
    default: QWidget::keyPressEvent(e); return;
  }
  update();
  e->accept();
}

void ResidualPlot::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  dragging_ = true;
  dragged_ = false;
  dragFrom_ = e->position();
}

void ResidualPlot::mouseMoveEvent(QMouseEvent* e) {
  if (!dragging_) return;
  const QPointF d = e->position() - dragFrom_;
  if (!dragged_ && std::hypot(d.x(), d.y()) < 3) return;
  dragged_ = true;
  pan_ += d;
  dragFrom_ = e->position();
  update();
}

void ResidualPlot::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  dragging_ = false;
  if (dragged_) return;
  const int hit = pointAt(e->position());
  if (hit >= 0) emit pointClicked(hit);
}

bool ResidualPlot::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(e);
    const int hit = pointAt(help->pos());
    if (hit < 0) {
      QToolTip::hideText();
      e->ignore();
      return true;
    }
    const AnalysisRow& r = result_.rows[static_cast<std::size_t>(hit)];
    QString text = QString::fromStdString(cp1250ToUtf8(points_[static_cast<std::size_t>(hit)].name));
    if (r.state == PointState::Off) {
      text += QString::fromUtf8(" (wyłączony)\nodchyłka kontrolna %1 m").arg(QString::fromStdString(fixed(r.v, 0, 4)));
    } else {
      text += QString::fromUtf8("\nvx %1  vy %2  v %3 m\nh %4  T %5")
                  .arg(QString::fromStdString(fixed(r.vx, 0, 4)), QString::fromStdString(fixed(r.vy, 0, 4)),
                       QString::fromStdString(fixed(r.v, 0, 4)), QString::fromStdString(fixed(r.h, 0, 3)),
                       QString::fromStdString(fixed(r.t, 0, 2)));
      if (r.state == PointState::Suspect) text += QString::fromUtf8("\nPODEJRZANY");
    }
    QToolTip::showText(help->globalPos(), text, this);
    return true;
  }
  return QWidget::event(e);
}

}  // namespace tp
