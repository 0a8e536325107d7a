// Watches the focus of the program's windows and tells the main window
// when it is activated (see ActivationRule).
#pragma once

#include <QObject>
#include <QPointer>

#include "ui/main_window_logic.h"

class QWindow;
class QWidget;

namespace tp {

class ActivationWatcher : public QObject {
  Q_OBJECT
 public:
  // Watches on behalf of the main window; installs itself on the
  // application.
  explicit ActivationWatcher(QWidget* mainWindow);
  ~ActivationWatcher() override;

 signals:
  void activated();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void focusWindowChanged(QWindow* window);
  WindowRole roleOf(QWidget* window) const;

  QPointer<QWidget> main_;
  ActivationRule rule_;
};

}  // namespace tp
