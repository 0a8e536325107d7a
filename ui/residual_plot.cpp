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
#include <cstdint>
#include <unordered_set>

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

// 1, 2 or 5 times a power of ten, at most v.
double niceBelow(double v) {
  if (!(v > 0)) return 1;
  const double p = std::pow(10.0, std::floor(std::log10(v)));
  for (double m : {5.0, 2.0, 1.0})
    if (m * p <= v) return m * p;
  return p;
}

// One mark of each pixel (the first), for points and for vectors by both
// ends.
std::uint64_t pixelKey(const QPointF& a) {
  const auto x = static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(a.x())));
  const auto y = static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(a.y())));
  return (static_cast<std::uint64_t>(x) << 32) | y;
}

void thinOut(std::vector<QPointF>& marks) {
  if (marks.empty()) return;
  // The pixels the marks cover, as a grid of bits where it is small (it
  // is the size of the picture, about a million pixels), else as a set.
  long x0 = std::lround(marks[0].x()), x1 = x0, y0 = std::lround(marks[0].y()), y1 = y0;
  for (const QPointF& a : marks) {
    const long x = std::lround(a.x()), y = std::lround(a.y());
    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
  }
  const double cells = (static_cast<double>(x1) - x0 + 1) * (static_cast<double>(y1) - y0 + 1);
  if (cells <= 64.0 * 1024 * 1024) {
    const long width = x1 - x0 + 1;
    std::vector<bool> seen(static_cast<std::size_t>(cells));
    std::erase_if(marks, [&](const QPointF& a) {
      const auto at = static_cast<std::size_t>((std::lround(a.y()) - y0) * width + (std::lround(a.x()) - x0));
      if (seen[at]) return true;
      seen[at] = true;
      return false;
    });
    return;
  }
  std::unordered_set<std::uint64_t> seen;
  seen.reserve(marks.size());
  std::erase_if(marks, [&seen](const QPointF& a) { return !seen.insert(pixelKey(a)).second; });
}

void thinOut(std::vector<QLineF>& vectors) {
  std::unordered_set<std::uint64_t> seen;
  seen.reserve(vectors.size());
  std::erase_if(vectors, [&seen](const QLineF& l) {
    return !seen.insert(pixelKey(l.p1()) * 0x9E3779B97F4A7C15ull ^ pixelKey(l.p2())).second;
  });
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
  bool any = false;
  auto extend = [&](long double x, long double y) {
    const double dx = static_cast<double>(x), dy = static_cast<double>(y);
    if (!std::isfinite(dx) || !std::isfinite(dy)) return;
    if (!any) {
      minX_ = maxX_ = dx;
      minY_ = maxY_ = dy;
      any = true;
      return;
    }
    minX_ = std::min(minX_, dx);
    maxX_ = std::max(maxX_, dx);
    minY_ = std::min(minY_, dy);
    maxY_ = std::max(maxY_, dy);
  };
  for (const AnalysisPoint& p : points_) extend(p.x2, p.y2);
  for (const auto& [x, y] : result_.others) extend(x, y);
  if (firstData) resetView();
  redraw();
}

void ResidualPlot::redraw() {
  cache_ = QImage();
  update();
}

void ResidualPlot::setSelected(int point) {
  selected_ = point;
  update();
}

void ResidualPlot::setFieldShown(bool shown) {
  fieldShown_ = shown;
  redraw();
}

void ResidualPlot::resetView() {
  zoom_ = 1;
  pan_ = QPointF();
  redraw();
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
  // Above the bar, centred on it as far as the picture lets it.
  const QString text = QString::fromStdString(fixed(metres, 0, decimals)) + QString::fromUtf8(" m (odchyłki)");
  const double width = QFontMetricsF(p.font()).horizontalAdvance(text) + 4;
  const double left = std::min((a.x() + b.x() - width) / 2, size.width() - 4 - width);
  p.drawText(QRectF(left, a.y() - 22, width, 16), Qt::AlignCenter, text);
}

void ResidualPlot::render(QPainter& p, const QSize& size) const { draw(p, size, true); }

void ResidualPlot::renderPicture(QPainter& p, const QSize& size, const QStringList& header) const {
  p.fillRect(QRect(QPoint(0, 0), size), Qt::white);
  QFont title = font();
  title.setBold(true);
  title.setPointSizeF(title.pointSizeF() * 1.2);
  const QFontMetrics titleMetrics(title), lineMetrics(font());
  int top = 10;
  p.setPen(Qt::black);
  for (int i = 0; i < header.size(); ++i) {
    p.setFont(i == 0 ? title : font());
    const int height = (i == 0 ? titleMetrics : lineMetrics).height();
    p.drawText(QRect(12, top, size.width() - 24, height), Qt::AlignLeft | Qt::AlignVCenter, header[i]);
    top += height + 2;
  }
  p.setFont(font());
  top += 6;
  p.drawLine(12, top - 3, size.width() - 12, top - 3);
  p.save();
  p.translate(0, top);
  draw(p, QSize(size.width(), std::max(1, size.height() - top)), false);
  p.restore();
}

void ResidualPlot::draw(QPainter& p, const QSize& size, bool selection) const {
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(QRect(QPoint(0, 0), size), Qt::white);
  if (points_.empty()) {
    p.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, QString::fromUtf8("Brak punktów dostosowania"));
    return;
  }
  const double k = vectorScale(size);
  // What lies in sight (with a margin for the vectors), drawn in a few
  // calls of one pen each: 200 000 points are drawn in a fraction of a
  // second; with many in sight, without antialiasing.
  const QRectF sight = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(-40, -40, 40, 40);
  std::vector<QPointF> others;
  others.reserve(result_.others.size());
  for (const auto& [x, y] : result_.others) {
    const QPointF a = toScreen(x, y, size);
    if (sight.contains(a)) others.push_back(a);
  }
  struct Marks {
    std::vector<QPointF> at;
    std::vector<QLineF> vectors;
  } used, suspect, off;
  for (std::size_t i = 0; i < points_.size(); ++i) {
    const AnalysisRow& r = result_.rows[i];
    const QPointF a = toScreen(points_[i].x2, points_[i].y2, size);
    if (!sight.contains(a)) continue;
    Marks& m = r.state == PointState::Suspect ? suspect : r.state == PointState::Off ? off : used;
    m.at.push_back(a);
    // The residual from the point; for a check point its discrepancy.
    m.vectors.emplace_back(a, a + QPointF(static_cast<double>(r.vy) * k, -static_cast<double>(r.vx) * k));
  }
  const bool many = used.at.size() + suspect.at.size() + off.at.size() + others.size() > 5000;
  if (many) {
    // Marks that fall on the same pixel are drawn once: the cost follows
    // the pixels of the picture, not the number of points.
    thinOut(others);
    for (Marks* m : {&used, &suspect, &off}) {
      thinOut(m->at);
      thinOut(m->vectors);
    }
  }
  p.setRenderHint(QPainter::Antialiasing, !many);
  p.setPen(QPen(kOther, 3, Qt::SolidLine, many ? Qt::SquareCap : Qt::RoundCap));
  p.drawPoints(others.data(), static_cast<int>(others.size()));
  if (fieldShown_) {
    std::vector<QLineF> field;
    for (const CorrectionSample& s : result_.field) {
      const QPointF a = toScreen(s.x, s.y, size);
      field.emplace_back(a, a + QPointF(static_cast<double>(s.dy) * k, -static_cast<double>(s.dx) * k));
    }
    p.setPen(QPen(kField, 1));
    p.drawLines(field.data(), static_cast<int>(field.size()));
  }
  auto drawMarks = [&](const Marks& m, const QColor& c, bool hollow) {
    p.setPen(QPen(c, hollow ? 1 : 2, hollow ? Qt::DashLine : Qt::SolidLine));
    p.drawLines(m.vectors.data(), static_cast<int>(m.vectors.size()));
    if (many) {
      // The mark drawn once into a small picture, then copied to each
      // place.
      const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
      const int side = static_cast<int>(std::ceil(2 * kPointRadius + 4));
      QImage mark(QSize(side, side) * ratio, QImage::Format_ARGB32_Premultiplied);
      mark.setDevicePixelRatio(ratio);
      mark.fill(Qt::transparent);
      {
        QPainter mp(&mark);
        mp.setRenderHint(QPainter::Antialiasing);
        mp.setPen(QPen(c, 1.5));
        mp.setBrush(hollow ? QBrush(Qt::white) : QBrush(c));
        mp.drawEllipse(QPointF(side / 2.0, side / 2.0), kPointRadius, kPointRadius);
      }
      for (const QPointF& a : m.at) p.drawImage(a - QPointF(side / 2.0, side / 2.0), mark);
      return;
    }
    p.setPen(QPen(c, 1.5));
    p.setBrush(hollow ? QBrush(Qt::white) : QBrush(c));
    for (const QPointF& a : m.at) p.drawEllipse(a, kPointRadius, kPointRadius);
  };
  drawMarks(off, kOff, true);
  drawMarks(used, kUsed, false);
  drawMarks(suspect, kSuspect, false);
  p.setRenderHint(QPainter::Antialiasing);
  if (selection) drawSelection(p, size);
  drawNames(p, size);
  drawAxes(p, size);
  drawScaleBar(p, size);
  drawLegend(p);
}

void ResidualPlot::drawSelection(QPainter& p, const QSize& size) const {
  if (selected_ < 0 || static_cast<std::size_t>(selected_) >= points_.size()) return;
  const AnalysisPoint& s = points_[static_cast<std::size_t>(selected_)];
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(Qt::black, 1.5));
  p.drawEllipse(toScreen(s.x2, s.y2, size), kPointRadius + 4, kPointRadius + 4);
}

// The numbers of the points beside them, where there is room: a name that
// would cover one written before is left out (zoom in to see it), and so
// are all when too many points are in sight to read any.
void ResidualPlot::drawNames(QPainter& p, const QSize& size) const {
  constexpr std::size_t kMostNames = 1500;
  const QRectF area(QPointF(0, 0), QSizeF(size));
  std::vector<std::size_t> inSight;
  for (std::size_t i = 0; i < points_.size(); ++i)
    if (area.contains(toScreen(points_[i].x2, points_[i].y2, size))) {
      inSight.push_back(i);
      if (inSight.size() > kMostNames) return;
    }
  QFont small = font();
  small.setPointSizeF(std::max(6.0, small.pointSizeF() * 0.85));
  p.setFont(small);
  const QFontMetricsF metrics(small);
  std::vector<QRectF> taken;
  for (const std::size_t i : inSight) {
    const QPointF a = toScreen(points_[i].x2, points_[i].y2, size);
    const QString name = QString::fromStdString(cp1250ToUtf8(points_[i].name));
    const QRectF box(a + QPointF(kPointRadius + 2, -kPointRadius - metrics.height()), metrics.size(0, name));
    bool free = true;
    for (const QRectF& t : taken)
      if (t.intersects(box)) {
        free = false;
        break;
      }
    if (!free) continue;
    taken.push_back(box);
    p.setPen(result_.rows[i].state == PointState::Suspect ? kSuspect : QColor(40, 40, 40));
    p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, name);
  }
  p.setFont(font());
}

// What the marks mean, in the top left corner.
void ResidualPlot::drawLegend(QPainter& p) const {
  struct Entry {
    QColor colour;
    enum { Filled, Hollow, Dot, Line } mark;
    QString text;
  };
  std::vector<Entry> entries = {
      {kUsed, Entry::Filled, QString::fromUtf8("punkt dostosowania, odchyłka")},
      {kSuspect, Entry::Filled, QString::fromUtf8("punkt podejrzany")},
      {kOff, Entry::Hollow, QString::fromUtf8("punkt wyłączony (kontrolny), odchyłka kontrolna")},
      {kOther, Entry::Dot, QString::fromUtf8("inny punkt xy1 (po transformacji)")},
  };
  if (fieldShown_) entries.push_back({kField, Entry::Line, QString::fromUtf8("korekta Hausbrandta")});
  const QFontMetrics metrics(font());
  int width = 0;
  for (const Entry& e : entries) width = std::max(width, metrics.horizontalAdvance(e.text));
  const int line = metrics.height() + 2;
  const QRect box(6, 6, width + 34, static_cast<int>(entries.size()) * line + 8);
  p.setPen(QPen(QColor(160, 160, 160), 1));
  p.setBrush(QColor(255, 255, 255, 225));
  p.drawRect(box);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    const QPointF mark(box.left() + 14, box.top() + 4 + line * (static_cast<int>(i) + 0.5));
    switch (e.mark) {
      case Entry::Filled:
        p.setPen(QPen(e.colour, 1.5));
        p.setBrush(e.colour);
        p.drawEllipse(mark, kPointRadius, kPointRadius);
        p.setPen(QPen(e.colour, 2));
        p.drawLine(mark, mark + QPointF(9, -4));
        break;
      case Entry::Hollow:
        p.setPen(QPen(e.colour, 1, Qt::DashLine));
        p.drawLine(mark, mark + QPointF(9, -4));
        p.setPen(QPen(e.colour, 1.5));
        p.setBrush(Qt::white);
        p.drawEllipse(mark, kPointRadius, kPointRadius);
        break;
      case Entry::Dot:
        p.setPen(Qt::NoPen);
        p.setBrush(e.colour);
        p.drawEllipse(mark, 1.5, 1.5);
        break;
      case Entry::Line:
        p.setPen(QPen(e.colour, 1));
        p.drawLine(mark - QPointF(6, 0), mark + QPointF(6, 0));
        break;
    }
    p.setPen(Qt::black);
    p.drawText(QRect(box.left() + 28, static_cast<int>(mark.y()) - line / 2, width + 4, line), Qt::AlignLeft | Qt::AlignVCenter,
               e.text);
  }
}

void ResidualPlot::paintEvent(QPaintEvent*) {
  // The drawing is kept until the data, the view or the size change; the
  // selection and the focus frame go over it.
  const qreal ratio = devicePixelRatioF();
  if (cache_.isNull() || cache_.size() != size() * ratio) {
    cache_ = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    cache_.setDevicePixelRatio(ratio);
    QPainter c(&cache_);
    draw(c, size(), false);
  }
  QPainter p(this);
  p.drawImage(QPoint(0, 0), cache_);
  drawSelection(p, size());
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
  redraw();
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
  redraw();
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
  redraw();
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
