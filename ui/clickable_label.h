// A label that reports clicks: the pictures and panels of the windows
// that open something when clicked.  It takes the keyboard focus with Tab
// (a frame shows it), and Space or Enter then acts as a click.
#pragma once

#include <QLabel>

namespace tp {

class ClickableLabel : public QLabel {
  Q_OBJECT
 public:
  explicit ClickableLabel(QWidget* parent = nullptr);

 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace tp
