// The picture of the control points and their residuals, drawn as
// surveyors draw a plan: the geodetic X axis to the north, up the screen,
// and the Y axis to the east, to the right.  Residual vectors (and the
// Hausbrandt correction field, when shown) are exaggerated by one factor,
// given by the scale bar in metres.  The points carry their numbers where
// there is room for them, and a legend names the marks.  The wheel zooms
// about the cursor, a drag pans, hovering over a point shows its name and
// figures, a click selects it; with the focus, plus and minus zoom about
// the middle and the arrows pan.
#pragma once

#include <QImage>
#include <QPointF>
#include <QStringList>
#include <QWidget>
#include <vector>

#include "ui/analysis_model.h"

class QPainter;

namespace tp {

class ResidualPlot : public QWidget {
  Q_OBJECT

 public:
  explicit ResidualPlot(QWidget* parent = nullptr);

  // The points and the figures of the current fit (copied).
  void setData(const std::vector<AnalysisPoint>& points, const AnalysisResult& result);
  void setSelected(int point);
  void setFieldShown(bool shown);
  bool fieldShown() const { return fieldShown_; }
  // Back to the whole area: the control points and the other points.
  void resetView();

  // The picture at the given size, as on the screen.
  void render(QPainter& painter, const QSize& size) const;
  // The picture for a file: the header lines (title, model, figures) above
  // the drawing, without the on-screen selection.
  void renderPicture(QPainter& painter, const QSize& size, const QStringList& header) const;
  // Where a point of the secondary system lands in a picture of that size.
  QPointF toScreen(long double x, long double y, const QSize& size) const;
  // The exaggeration of the vectors: screen pixels per metre of residual.
  double vectorScale(const QSize& size) const;

 signals:
  void pointClicked(int point);

 protected:
  void paintEvent(QPaintEvent*) override;
  void wheelEvent(QWheelEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  bool event(QEvent*) override;

 private:
  int pointAt(const QPointF& pos) const;
  // Zoom by a factor about a point of the widget, which stays in place.
  void zoomAbout(const QPointF& at, double factor);
  void draw(QPainter& p, const QSize& size, bool selection) const;
  void drawSelection(QPainter& p, const QSize& size) const;
  // The data or the view changed: drawn anew at the next paint.
  void redraw();
  void drawScaleBar(QPainter& p, const QSize& size) const;
  void drawAxes(QPainter& p, const QSize& size) const;
  void drawLegend(QPainter& p) const;
  void drawNames(QPainter& p, const QSize& size) const;

  QImage cache_;  // the drawing without the selection
  std::vector<AnalysisPoint> points_;
  AnalysisResult result_;
  int selected_ = -1;
  bool fieldShown_ = false;
  // The extent of the control points and the other points in the
  // secondary system (metres).
  double minX_ = 0, maxX_ = 1, minY_ = 0, maxY_ = 1;
  // The view: zoom about the centre and a pan in screen pixels.
  double zoom_ = 1;
  QPointF pan_;
  QPointF dragFrom_;
  bool dragging_ = false;
  bool dragged_ = false;
};

}  // namespace tp
