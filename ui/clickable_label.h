// A label that reports clicks: the pictures and panels of the windows
// that open something when clicked.
#pragma once

#include <QLabel>

namespace tp {

class ClickableLabel : public QLabel {
  Q_OBJECT
 public:
  explicit ClickableLabel(QWidget* parent = nullptr) : QLabel(parent) {}

 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace tp
